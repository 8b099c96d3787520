// The 3D LUT menu: rebuilding and selecting, choices, the import with its outcomes, deleting.
#include <gtest/gtest.h>

#include <QTest>

#include "ColorPanelTestSupport.h"
#include "Platform/MainQueue.h"
#include "Tools/ImageButton.h"
#include "support/FakeSheetHost.h"
#include "support/GatedLutStore.h"
#include "support/HangGuard.h"

using Lines = std::vector<std::string>;
using Items = std::vector<std::string>;

namespace {

const Items kFixed = {"None", "Load New LUT...", ""};

Items withFixed(const Items& aliases) {
    Items all = kFixed;
    all.insert(all.end(), aliases.begin(), aliases.end());
    return all;
}

}  // namespace

// The panel shown (the import needs a window), its open panel and alert on a recording host.
class LutMenuTest : public ColorPanelTest {
  protected:
    void SetUp() override {
        ColorPanelTest::SetUp();
        host = std::make_shared<FakeSheetHost>();
        SheetHost::setCurrent(host);
        panel.view()->show();
    }
    void TearDown() override {
        SheetHost::setCurrent(std::make_shared<FakeSheetHost>());
        ColorPanelTest::TearDown();
    }
    // Chooses pop-up item `index` as the user would.
    void choose(int index) {
        panel._lut3DPupButton->setCurrentIndex(index);
        panel.color3DLutPopupButtonDidChanged();
    }
    // Chooses "Load New LUT..." and answers its open panel (nothing: Cancel).
    void import(const std::optional<QStringList>& paths) {
        const size_t before = host->panels.size();
        choose(TuningColorController::kLoadNewLUTIndex);
        ASSERT_EQ(host->panels.size(), before + 1);
        const FakeSheetHost::PanelRequest& request = host->panels.back();
        EXPECT_EQ(request.parent, panel.view()->window());
        EXPECT_TRUE(request.options.allowsMultipleSelection);
        EXPECT_FALSE(request.options.canChooseDirectories);
        EXPECT_EQ(request.options.allowedFileTypes, (QStringList{"cube", "3DL"}));
        engine.log->clear();
        request.handler(paths ? SheetHost::kOKButton : SheetHost::kCancelButton,
                        paths.value_or(QStringList{}));
        // The chosen files are checked on a worker; the import ends on the main thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isImportingLUTFiles(); }, kHangGuardMs));
    }
    std::vector<std::string> alerts() const {
        std::vector<std::string> out;
        for (const auto& a : host->alerts) {
            EXPECT_EQ(a.options.buttons, QStringList{"OK"});
            out.push_back(a.options.messageText.toStdString());
        }
        return out;
    }
    std::string selected() const { return panel._lut3DPupButton->currentText().toStdString(); }

    std::shared_ptr<FakeSheetHost> host;
};

TEST_F(LutMenuTest, RebuildListsTheStoreAndSelects) {
    for (const char* name : {"teal.cube", "None.cube", "film.3dl"})
        ASSERT_FALSE(store->addWithLUTPath(lutSource(name)).isEmpty());
    struct Case {
        std::optional<QString> select;
        Items items;
        std::string selected;
    };
    const Case cases[] = {
        {std::nullopt, withFixed({"teal", "None", "film"}), "None"},
        {QString(), withFixed({"teal", "None", "film"}), "None"},
        {"film", withFixed({"teal", "None", "film"}), "film"},
        // An alias titled like a fixed item is its own item; the fixed one stays in place.
        {"None", withFixed({"teal", "None", "film"}), "None"},
        {"gone", withFixed({"teal", "None", "film", "gone"}), "gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select.value_or("(none)").toStdString());
        panel.init3DLutPopupButtonWithSelectFile(c.select);
        EXPECT_EQ(items(), c.items);
        EXPECT_EQ(selected(), c.selected);
    }
    panel.init3DLutPopupButtonWithSelectFile(QStringLiteral("None"));
    EXPECT_EQ(panel._lut3DPupButton->currentIndex(), 4);
    EXPECT_TRUE(panel.isSeleted3DLut());
    EXPECT_TRUE(calls().empty()) << "a rebuild writes nothing";
}

TEST_F(LutMenuTest, ChoicesWriteTheAliasAndFollowWithTheDeleteButton) {
    store->addWithLUTPath(lutSource("None.cube"));
    panel.setColorTuningMediaObj(clip);
    engine.log->clear();
    choose(3);  // the alias "None", not the fixed item
    const std::string path = (store->lutFilesFolder() + "/None.cube").toStdString();
    EXPECT_EQ(engine.log->matching("CubeLUT"), Lines{"CubeLUT.SetLUT(" + path + ", None)"});
    EXPECT_TRUE(panel._delete3DLutButton->isEnabled());
    engine.log->clear();
    choose(0);
    EXPECT_EQ(engine.log->matching("CubeLUT"), Lines{"CubeLUT.SetLUT(, )"});
    EXPECT_FALSE(panel._delete3DLutButton->isEnabled());
}

TEST_F(LutMenuTest, CancellingTheImportClearsTheAppliedLut) {
    store->addWithLUTPath(lutSource("teal.cube"));
    panel.setColorTuningMediaObj(clip);
    choose(3);
    import(std::nullopt);
    EXPECT_EQ(selected(), "None");
    EXPECT_EQ(calls(), Lines{"CubeLUT.SetLUT(, )"});
    EXPECT_FALSE(panel._delete3DLutButton->isEnabled());
}

TEST_F(LutMenuTest, ImportOutcomes) {
    panel.setColorTuningMediaObj(clip);

    // Two accepted files: listed in the open panel's order, the second chosen and applied.
    import(QStringList{lutSource("warm.cube"), lutSource("cold.3DL")});
    EXPECT_EQ(items(), withFixed({"warm", "cold"}));
    EXPECT_EQ(selected(), "cold");
    EXPECT_EQ(engine.log->matching("CubeLUT.SetLUT").size(), 1u);
    EXPECT_EQ(cubeLUT->alias, L"cold");
    EXPECT_TRUE(panel._delete3DLutButton->isEnabled());
    EXPECT_TRUE(alerts().empty());

    // A name already taken: stored under a free alias.
    import(QStringList{lutSource("warm.cube")});
    EXPECT_EQ(items(), withFixed({"warm", "cold", "warm-1"}));
    EXPECT_EQ(cubeLUT->alias, L"warm-1");

    // The first accepted, the last refused: one alert; the clip's LUT is cleared.
    import(QStringList{lutSource("dusk.cube"), lutSource("broken.cube", false)});
    EXPECT_EQ(alerts(), std::vector<std::string>{
                            "\"broken.cube\" is in an unsupported format and cannot be loaded."});
    EXPECT_EQ(items(), withFixed({"warm", "cold", "warm-1", "dusk"}));
    EXPECT_EQ(selected(), "None");
    EXPECT_EQ(calls(), Lines{"CubeLUT.SetLUT(, )"});

    // Only refused files: the clip's own alias stays selected and nothing is written.
    choose(4);  // "cold"
    host->alerts.clear();
    import(QStringList{lutSource("a.cube", false), lutSource("b.3dl", false)});
    EXPECT_EQ(alerts(), std::vector<std::string>{"\"a.cube , b.3dl\" is in an unsupported format "
                                                 "and cannot be loaded."});
    EXPECT_EQ(selected(), "cold");
    EXPECT_TRUE(calls().empty());
}

TEST_F(LutMenuTest, TheWindowKeepsAnsweringWhileAChosenFileIsChecked) {
    GatedLutStore slow;
    // However the test ends, the worker is done with the store before it goes.
    const std::shared_ptr<void> releaseOnExit(nullptr, [&](void*) {
        slow.release();
        QTest::qWaitFor([&] { return !panel.isImportingLUTFiles(); }, kHangGuardMs);
    });
    panel.setLutStore(&slow.store);
    panel.setColorTuningMediaObj(clip);
    choose(TuningColorController::kLoadNewLUTIndex);
    ASSERT_FALSE(host->panels.empty());
    engine.log->clear();
    host->panels.back().handler(SheetHost::kOKButton, {lutSource("warm.cube")});

    // The completion returned at once; the sheet covers the window while the file is checked,
    // and work queued for the main thread still runs.
    EXPECT_TRUE(panel.isImportingLUTFiles());
    EXPECT_EQ(host->attachedSheet(panel.view()->window()), panel.lutImportSheet());
    bool answered = false;
    MainQueue::async([&] { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.checking() && answered; }, kHangGuardMs));
    EXPECT_TRUE(calls().empty());

    slow.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isImportingLUTFiles(); }, kHangGuardMs));
    EXPECT_EQ(host->attachedSheet(panel.view()->window()), nullptr);
    EXPECT_EQ(selected(), "warm");
    EXPECT_EQ(cubeLUT->alias, L"warm");
    panel.setLutStore(store.get());
}

// The owner binds another clip while a chosen file is checked: the LUT is stored and listed, but
// neither clip gets it, and the pop-up shows the newly bound clip's own LUT.
TEST_F(LutMenuTest, AnImportsResultGoesOnlyToTheClipItWasStartedFor) {
    GatedLutStore gated;
    const std::shared_ptr<void> releaseOnExit(nullptr, [&](void*) {
        gated.release();
        (void)QTest::qWaitFor([&] { return !panel.isImportingLUTFiles(); }, kHangGuardMs);
        panel.setLutStore(store.get());
    });
    panel.setLutStore(&gated.store);
    const auto other = NRTimelineObject::initWithFileInfo(
        QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/next.mp4")}});
    ASSERT_TRUE(other);
    FakeKestCubeLUT& otherLUT = *engine.factory->lastTimeline()->lightRoom->cubeLUT;
    panel.setColorTuningMediaObj(clip);
    choose(TuningColorController::kLoadNewLUTIndex);
    ASSERT_FALSE(host->panels.empty());
    host->panels.back().handler(SheetHost::kOKButton, {lutSource("warm.cube")});
    ASSERT_TRUE(panel.isImportingLUTFiles());
    EXPECT_EQ(owner.calls, std::vector<std::string>{"importBegins"});

    panel.setColorTuningMediaObj(other);
    gated.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isImportingLUTFiles(); }, kHangGuardMs));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"importBegins", "importEnds"}));
    EXPECT_EQ(gated.store.all3DLutFiles().value_or(QStringList{}), QStringList{"warm"});
    EXPECT_EQ(items(), withFixed({"warm"}));
    EXPECT_EQ(selected(), "None");
    EXPECT_EQ(other->editParamWithKey(OV3DLUTFileAliasKey).toString(), "");
    EXPECT_EQ(clip->editParamWithKey(OV3DLUTFileAliasKey).toString(), "");
    EXPECT_TRUE(otherLUT.alias.empty());
    EXPECT_TRUE(cubeLUT->alias.empty());
}

TEST_F(LutMenuTest, DeleteForgetsTheSelectedAlias) {
    store->addWithLUTPath(lutSource("teal.cube"));
    store->addWithLUTPath(lutSource("film.cube"));
    panel.setColorTuningMediaObj(clip);
    choose(4);
    engine.log->clear();
    QTest::mouseClick(panel._delete3DLutButton, Qt::LeftButton);
    EXPECT_EQ(items(), withFixed({"teal"}));
    EXPECT_EQ(store->all3DLutFiles(), QStringList{"teal"});
    EXPECT_EQ(selected(), "None");
    EXPECT_EQ(calls(), Lines{"CubeLUT.SetLUT(, )"});
    EXPECT_FALSE(panel._delete3DLutButton->isEnabled());
}

TEST_F(LutMenuTest, WithoutAWindowOrAClip) {
    // Unbound: an import changes the store and the pop-up only.
    import(QStringList{lutSource("teal.cube")});
    EXPECT_EQ(selected(), "teal");
    EXPECT_FALSE(panel._delete3DLutButton->isEnabled());
    EXPECT_TRUE(calls().empty());

    // Not in a shown window: no open panel, "Load New LUT..." stays chosen.
    panel.view()->hide();
    choose(TuningColorController::kLoadNewLUTIndex);
    EXPECT_EQ(host->panels.size(), 1u);
    EXPECT_EQ(panel._lut3DPupButton->currentIndex(), TuningColorController::kLoadNewLUTIndex);

    // A panel gone before the open panel answers: the answer is dropped.
    auto* gone = new TuningColorController;
    gone->setLutStore(store.get());
    gone->view()->show();
    gone->load3DLutFileForPopButton();
    delete gone;
    ASSERT_EQ(host->panels.size(), 2u);
    host->panels.back().handler(SheetHost::kOKButton, QStringList{lutSource("dusk.cube")});
    EXPECT_EQ(store->all3DLutFiles(), QStringList{"teal"});
}
