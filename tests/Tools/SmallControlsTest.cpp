/*
 * Checks the small controls and helpers. The number formatters and the number field accept or
 * refuse typed text. The link label sends a click first to its handler, then to the opener, and
 * otherwise to the workspace. Other tests cover the pop-up button's layout maths and frame, the
 * disabled export title colour, views that swallow mouse and key input, and base64 and byte-prefix
 * helpers. The link tests change the process-wide opener and workspace; the opener is cleared at
 * the end of its test.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "Tools/DisableMouseActionImageView.h"
#include "Tools/DisableMouseActionView.h"
#include "Tools/NSDataAdditions.h"
#include "Tools/PDNumberField.h"
#include "Tools/PDNumberFormatter.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLExportButtonCell.h"
#include "Tools/QLNumberFormatter.h"
#include "Tools/ToolsTestSupport.h"
#include "Tools/UrlLabel.h"
#include "support/FakeWorkspace.h"

TEST(QLNumberFormatter, PartialTexts) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"", true},    {"12", true}, {"-5", true}, {"  7", true}, {"+3", true},
                 {"1a", false}, {"-", false}, {"a", false}, {"5 ", false}, {"1.5", false}};
    QLNumberFormatter f;
    for (const Case& c : cases) {
        EXPECT_EQ(f.isPartialStringValid(c.text), c.ok) << c.text;
        QString s = c.text;
        int pos = 0;
        // validate must agree with isPartialStringValid for each text.
        EXPECT_EQ(f.validate(s, pos) == QValidator::Acceptable, c.ok) << c.text;
    }
    QVariant v;
    // Any text converts, and the value keeps it as a string.
    EXPECT_TRUE(f.getObjectValue(&v, "x"));
    EXPECT_EQ(v.toString(), "x");
}

TEST(PDNumberFormatter, DigitsOnlyUpToMax) {
    PDNumberFormatter f;
    EXPECT_EQ(f.max, 9223372036854775807ULL);
    // Digits only: a letter, a minus sign or a decimal point is refused while the text grows.
    EXPECT_TRUE(f.isPartialStringValid("123", 3, "12", 2, 0));
    EXPECT_FALSE(f.isPartialStringValid("12a", 3, "12", 2, 0));
    EXPECT_FALSE(f.isPartialStringValid("-12", 1, "12", 0, 0));
    EXPECT_FALSE(f.isPartialStringValid("1.2", 2, "12", 1, 0));
    EXPECT_TRUE(f.isPartialStringValid("1", 1, "12", 1, 1)) << "deleting always passes";
    // A text no longer than the previous one passes even with a letter in it.
    EXPECT_TRUE(f.isPartialStringValid("x", 1, "12", 0, 2)) << "no longer than before";
    f.max = 100;
    EXPECT_TRUE(f.isPartialStringValid("100", 3, "10", 2, 0));
    // The limit is inclusive: 100 passes and 101 does not.
    EXPECT_FALSE(f.isPartialStringValid("101", 3, "10", 2, 0));
}

TEST(PDNumberField, KeepsItsOwnFormatterAndRefusesTypedLetters) {
    PDNumberField field;
    PDNumberFormatter* own = field.formatter();
    QLNumberFormatter other;
    field.setValidator(&other);
    EXPECT_EQ(field.validator(), own);
    field.setMax(50);
    // setMax writes into that same formatter.
    EXPECT_EQ(own->max, 50u);
    QTest::keyClicks(&field, "4a5");
    // The letter is dropped and the digits around it stay.
    EXPECT_EQ(field.text(), "45");
    QTest::keyClicks(&field, "1");
    EXPECT_EQ(field.text(), "45") << "451 is above the max";
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "4");

    // Replacing a selection with a longer paste is judged against the text before it.
    field.setText("12");
    field.selectAll();
    field.insert("30");
    // 30 is within the limit of 50, so the selection is replaced.
    EXPECT_EQ(field.text(), "30");
    field.setCursorPosition(0);
    // Inserting at the front would make 930, above 50, so the text stays 30.
    field.insert("9");
    EXPECT_EQ(field.text(), "30") << "930 is above the max";
}

TEST(UrlLabel, HandlerFirstThenOpener) {
    std::vector<QUrl> opened;
    // Replaces how links open, recording each URL instead.
    UrlLabel::setOpener([&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    UrlLabel label;
    label.resize(200, 20);
    // The shown text doubles as the link when no URL is set, and the label draws it bold and
    // underlined.
    label.setStringValue("https://support.example.org/help");
    EXPECT_TRUE(label.font().bold());
    EXPECT_TRUE(label.font().underline());

    int handled = 0;
    label.linkClickedHandler = [&](UrlLabel* l) {
        EXPECT_EQ(l, &label);
        ++handled;
    };
    // A set handler takes the click, and nothing is opened.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(opened.empty());

    label.linkClickedHandler = nullptr;
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(&label, Qt::MiddleButton, {}, QPoint(10, 10));
    EXPECT_TRUE(opened.empty()) << "only the primary button follows the link";
    // With the handler cleared, a left click opens the text as a URL.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://support.example.org/help"));

    label.setUrl(QUrl("https://example.org/set"));
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    // A URL set explicitly is opened instead of the text.
    EXPECT_EQ(opened.back(), QUrl("https://example.org/set"));

    UrlLabel plain;
    plain.resize(100, 20);
    plain.setStringValue("not a link");
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(10, 10));
    // Text that makes no URL opens nothing.
    EXPECT_EQ(opened.size(), 2u) << "a text that makes no URL opens nothing";
    // Clears the opener so the next test goes to the workspace.
    UrlLabel::setOpener({});
}

TEST(UrlLabel, WithoutAnOpenerLinksGoToTheWorkspace) {
    auto workspace = std::make_shared<FakeWorkspace>();
    Workspace::setCurrent(workspace);
    UrlLabel label;
    label.resize(200, 20);
    label.setStringValue("Support");
    label.setUrl(QUrl("https://support.example.org/"));
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    label.setUrl(QUrl("file:///etc/passwd"));
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(workspace->requestedURLs.size(), 2u);
    // The workspace is asked for both URLs but opens only the https one.
    EXPECT_EQ(workspace->openedURLs, std::vector<QUrl>{QUrl("https://support.example.org/")});
}

TEST(QLCustomPopupButton, TitleAndImagePlacement) {
    // The title starts at 10 without an image and further right with one.
    EXPECT_EQ(QLCustomPopupButton::titleX(0, false), 10);
    EXPECT_EQ(QLCustomPopupButton::titleX(16, true), 32);
    // The title box starts at x 10 and at y 4, which is (22 − 14) / 2; the 16-point image sits at
    // y 3, which is (22 − 16) / 2.
    EXPECT_EQ(QLCustomPopupButton::titleRect({120, 22}, 14, 0, false), QRectF(10, 4, 90, 22));
    EXPECT_EQ(QLCustomPopupButton::imageRect({120, 22}, {16, 16}), QRectF(10, 3, 16, 16));

    QLCustomPopupButton popup;
    popup.addItems({"H.264", "HEVC"});
    popup.resize(120, 22);
    const QImage shot = saveScreenshot(popup, "popup-button");
    // The face is drawn over the whole width: its grey frame at both ends.
    EXPECT_LT(shot.pixelColor(0, 11).red(), 200);
    EXPECT_LT(shot.pixelColor(119, 11).red(), 200);
}

TEST(QLExportButtonCell, DisabledTitleIsWhite) {
    // Makes the protected titleColorForDrawing callable from the test.
    struct Probe : QLExportButtonCell {
        using QLExportButtonCell::titleColorForDrawing;
    } cell;
    cell.setTitleColor(QColor(20, 40, 60));
    EXPECT_EQ(cell.titleColorForDrawing(), QColor(20, 40, 60));
    cell.setEnabled(false);
    // A disabled cell draws its title white whatever colour was set, and enabling it brings the
    // set colour back.
    EXPECT_EQ(cell.titleColorForDrawing(), QColor(Qt::white));
    cell.setEnabled(true);
    EXPECT_EQ(cell.titleColorForDrawing(), QColor(20, 40, 60));
}

namespace {

// Records what reaches it from its children.
struct Beneath : QWidget {
    int presses = 0, keys = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

}  // namespace

TEST(DisableMouseActionView, SwallowsMouseAndKeysButSpace) {
    Beneath beneath;
    beneath.resize(100, 100);
    auto* view = new DisableMouseActionView(&beneath);
    view->setGeometry(0, 0, 50, 50);
    auto* image = new DisableMouseActionImageView(&beneath);
    image->setGeometry(50, 50, 50, 50);
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(10, 10));
    // Neither view lets a click or double click through to the parent.
    EXPECT_EQ(beneath.presses, 0);

    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(beneath.keys, 0);
    QTest::keyClick(view, Qt::Key_Space);
    // Keys are swallowed except Space, which reaches the parent.
    EXPECT_EQ(beneath.keys, 1);

    view->bkColor = QColor(9, 99, 199);
    QImage out = solidImage(50, 50, Qt::white);
    // Drawing the view into a white image fills its area with bkColor.
    view->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(out.pixelColor(25, 25), QColor(9, 99, 199));
}

TEST(NSDataAdditions, Base64DecodeTable) {
    using NSDataAdditions::dataWithBase64EncodedString;
    struct Case {
        std::optional<QString> text;
        QByteArray bytes;
    } cases[] = {
        {std::nullopt, ""},
        {"TWFu", "Man"},
        {"TW Fu\nTWE=", "ManMa"},  // space and line feed skipped
        {"TQ==", "M"},
        {"TQ", ""},            // unfinished group without "=" dropped
        {"TWE=TWFu", "Ma"},    // the first "=" ends decoding
        {"T=", "L"},           // one character and "=" yields one byte
        {"TWFu\xC3\xA9", ""},  // not pure ASCII
        {"", ""},
    };
    // Each case is traced in its own comment.
    for (const Case& c : cases)
        EXPECT_EQ(dataWithBase64EncodedString(c.text), c.bytes)
            << c.text.value_or("<none>").toStdString();
    // Non-ASCII text gives empty bytes here too.
    EXPECT_EQ(dataWithBase64EncodedString(QString::fromUtf8("TWFu\xC3\xA9")), QByteArray());
}

TEST(NSDataAdditions, Base64EncodeAndLines) {
    using namespace NSDataAdditions;
    EXPECT_EQ(base64Encoding("Man"), "TWFu");
    // A line length adds a newline after each full line, and one at the end.
    EXPECT_EQ(base64EncodingWithLineLength("Man", 4), "TWFu\n");
    EXPECT_EQ(base64Encoding("Ma"), "TWE=");
    EXPECT_EQ(base64Encoding("M"), "TQ==");
    // A line length of 10 makes no break at 10: all 12 characters form one line, with the newline
    // at its end.
    EXPECT_EQ(base64EncodingWithLineLength("ManManMan", 10), "TWFuTWFuTWFu\n");
    const QByteArray long76 = base64EncodingWithLineLength(QByteArray(120, 'x'), 76);
    // 120 bytes encode to 160 characters, so the first line ends at 76.
    EXPECT_EQ(long76.indexOf('\n'), 76);
    const QByteArray bytes("\x00\x01\xFE\xFF", 4);
    // Bytes at both ends of the range come back unchanged after encoding and decoding.
    EXPECT_EQ(dataWithBase64EncodedString(QString::fromLatin1(base64Encoding(bytes))), bytes);
}

TEST(NSDataAdditions, PrefixAndSuffixBytes) {
    using namespace NSDataAdditions;
    const QByteArray data("\x89PNG\r\n", 6);
    EXPECT_TRUE(hasPrefixBytes(data, "\x89PNG", 4));
    // Only a match at the start counts: the same letters one byte in do not.
    EXPECT_FALSE(hasPrefixBytes(data, "PNG", 3));
    EXPECT_TRUE(hasSuffixBytes(data, "\r\n", 2));
    // A pattern longer than the data never matches.
    EXPECT_FALSE(hasSuffixBytes(data, "\x89PNG\r\n!", 7)) << "longer than the data";
    // A null pattern and a zero length both fail.
    EXPECT_FALSE(hasPrefixBytes(data, nullptr, 2));
    EXPECT_FALSE(hasPrefixBytes(data, "\x89", 0));
}
