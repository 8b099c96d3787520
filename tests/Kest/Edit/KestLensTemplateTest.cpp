/*
 * Checks that KestLensTemplate::parse accepts key = value text and refuses malformed, missing,
 * repeated, unknown or out-of-range entries. It also checks the values it reads, how atLevel
 * scales them, and that each template named by the bundled profile list loads from its resource
 * folder.
 */
#include "Kest/Edit/KestLensTemplate.h"

#include <gtest/gtest.h>

#include "Platform/Bundle.h"
#include "Platform/PropertyList.h"

using namespace kest;

TEST(KestLensTemplate, ParseTable) {
    struct Case {
        std::string name;
        std::string text;
        bool ok;
    };
    // Only whether a template comes back is compared. The first case shows CRLF endings,
    // whole-line and trailing # comments, optional spaces around =, and a name keeping its comma;
    // k1 is the one key required.
    const Case cases[] = {
        {"all keys, comments, CRLF",
         "# profile\r\nname = Wide, 4K\r\nk1 = -0.25\r\nk2 = +0.01 # quartic\r\ncx = 0.52\r\n"
         "cy=0.5\r\nzoom = 1.2\r\n\r\n",
         true},
        {"only k1", "k1 = 0", true},
        {"missing k1", "k2 = 0.1\n", false},
        {"empty", "", false},
        {"not a number", "k1 = -0.2x\n", false},
        {"empty value", "k1 =\n", false},
        {"out of range", "k1 = -1.5\n", false},
        {"zoom out of range", "k1 = 0\nzoom = 0\n", false},
        {"centre out of range", "k1 = 0\ncx = 1.2\n", false},
        {"not finite", "k1 = nan\n", false},
        {"repeated key", "k1 = 0.1\nk1 = 0.2\n", false},
        {"unknown key", "k1 = 0.1\nk3 = 0.2\n", false},
        {"no equals sign", "k1 0.1\n", false},
    };
    for (const Case& c : cases) {
        std::string why;
        auto t = KestLensTemplate::parse(c.text, &why);
        EXPECT_EQ(t.has_value(), c.ok) << c.name << ": " << why;
    }
    auto t = KestLensTemplate::parse(cases[0].text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Wide, 4K");
    EXPECT_DOUBLE_EQ(t->k1, -0.25);
    EXPECT_DOUBLE_EQ(t->k2, 0.01);
    EXPECT_DOUBLE_EQ(t->cx, 0.52);
    EXPECT_DOUBLE_EQ(t->zoom, 1.2);

    // At level 50, k1 of -0.25 halves to -0.125 and zoom 1.2 moves halfway to 1.1, while cx stays
    // 0.52; level 0 or below is neutral, and 300 leaves k1 at its full -0.25.
    KestLensTemplate half = t->atLevel(50);
    EXPECT_DOUBLE_EQ(half.k1, -0.125);
    EXPECT_DOUBLE_EQ(half.zoom, 1.1);
    EXPECT_DOUBLE_EQ(half.cx, 0.52);
    EXPECT_TRUE(t->atLevel(0).isNeutral());
    EXPECT_TRUE(t->atLevel(-20).isNeutral());
    EXPECT_DOUBLE_EQ(t->atLevel(300).k1, -0.25);
}

// Every template that the profile list names exists and parses.
TEST(KestLensTemplate, ShippedProfilesParse) {
    const QString resources = Bundle::mainBundle().resourcePath();
    auto list = PropertyList::readFile(resources + "/Defish_Info.plist");
    ASSERT_TRUE(list);
    const QVariantList devices = list->toMap().value("DeviceArray").toList();
    ASSERT_FALSE(devices.isEmpty());
    int templates = 0;
    for (const QVariant& device : devices) {
        const QVariantMap entry = device.toMap();
        // Each DeviceArray entry is a one-key map: the key names the profile folder, and its value
        // lists resolution maps whose first value is a template file name.
        ASSERT_EQ(entry.size(), 1);
        const QString profile = entry.firstKey();
        for (const QVariant& resolution : entry.first().toList()) {
            const QString file = resolution.toMap().first().toString();
            const QString path = resources + "/FishEyeTemplate/" + profile + "/" + file;
            std::string why;
            EXPECT_TRUE(KestLensTemplate::load(path.toStdString(), &why))
                << path.toStdString() << ": " << why;
            ++templates;
        }
    }
    // At least two must load, so an empty or misread list cannot pass.
    EXPECT_GE(templates, 2);
}
