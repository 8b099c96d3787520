/*
 * Supplies the fakes and mark builders that the filmstrip tests share. trimRecord and freezeRecord
 * build MarkInfo values with their edges and drag limits. FakeStripDelegate answers the strip view
 * from public fields that a test sets beforehand, and it logs each callback (thumbnail positions
 * asked for, presses, freeze presses, mark changes) into vectors that the test inspects
 * afterwards. FakeCtrlDelegate does the same for the controller, counting focus questions and
 * delete keys and returning settable answers. TestClip gives a media object a length, a picture
 * size and a frame rate.
 */
#pragma once

// Fakes for the filmstrip tests: a recording content source for the strip view, a recording
// owner for the controller, and a clip with a settable length and picture size.

#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "Modal/NRMediaObject.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrlDelegate.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewDelegate.h"

// A solid image of a size, to tell draws apart by size.
inline QImage solidImage(int w, int h, QColor color = Qt::gray) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Both edges default to limits of 0..100000, so clamping and snapping only bite when a test passes
// its own limits. Tests pass -1 for the edge a record does not carry, as in trimRecord(109, -1,
// 100, 300, 0, 0).
inline MarkInfo trimRecord(int32_t start, int32_t end, int32_t minStart = 0,
                           int32_t maxStart = 100000, int32_t minEnd = 0, int32_t maxEnd = 100000) {
    MarkInfo m;
    m.markType = MarkType::Trim;
    m.startPos = start;
    m.endPos = end;
    m.minStartPos = minStart;
    m.maxStartPos = maxStart;
    m.minEndPos = minEnd;
    m.maxEndPos = maxEnd;
    return m;
}

inline MarkInfo freezeRecord(int32_t pos) {
    MarkInfo m;
    m.markType = MarkType::Freeze;
    // A freeze record pins its start, end and all four limits to one pixel, so it has no width and
    // no room to move.
    m.startPos = m.endPos = m.minStartPos = m.maxStartPos = m.minEndPos = m.maxEndPos = pos;
    return m;
}

class FakeStripDelegate : public FilmStripViewDelegate {
  public:
    bool canTrimFilmStripView() override { return canTrim; }
    // Returns whatever the test stored, which is an empty optional unless set; PaintPlanTest sets
    // an empty vector instead.
    std::optional<std::vector<MarkInfo>> markInfomation() override { return marks; }
    void mouseDownAtPosition(int32_t pos) override { positions.push_back(pos); }
    void mouseDownAtFreezeObject(const MarkPresentObject& obj) override { freezes.push_back(obj); }
    void mouseDraggingToChangeMarkInfoPos(int32_t) override {}
    void markInfoChanged(const MarkInfo& markInfo, bool isSyncData) override {
        changes.push_back({markInfo, isSyncData});
    }
    bool defaultDash() override { return dash; }
    std::optional<QColor> defaultBKColor() override { return std::nullopt; }
    QImage defaultBKImage() override { return {}; }
    QImage defaultTipImage() override { return tipImage; }
    std::optional<QString> defaultDrawText() override { return tipText; }
    std::optional<QColor> defaultTextColor() override { return std::nullopt; }
    bool drawThumbImage() override { return thumbs; }
    QImage image(double position, const QSizeF&) override {
        asked.push_back(position);
        // The lookup needs the exact double position of a tile. Positions missing from thumbAt
        // return a null image, which the paint plan draws as a fill.
        auto it = thumbAt.find(position);
        return it == thumbAt.end() ? QImage() : it->second;
    }
    QImage markImage(const MarkInfo& m) override {
        // Freeze records get freezeImage, and every other mark type gets frameImage, so the two
        // kinds can be told apart by size.
        return m.markType == MarkType::Freeze ? freezeImage : frameImage;
    }
    QImage speedMarkBackgroundImage(const MarkInfo&) override { return backImage; }
    QImage speedMarkImage(const MarkInfo&) override { return speedImage; }
    QImage reverseMarkImage(const MarkInfo&) override { return reverseImage; }
    QImage replayMarkImage(const MarkInfo&) override { return replayImage; }

    // Holds one markInfoChanged call, the record plus its sync flag; FakeCtrlDelegate reuses it
    // for edits.
    struct Change {
        MarkInfo mark;
        bool sync;
    };

    bool canTrim = true;
    bool thumbs = true;
    bool dash = false;
    std::optional<std::vector<MarkInfo>> marks;
    std::optional<QString> tipText;
    QImage tipImage, frameImage, backImage, speedImage, reverseImage, replayImage, freezeImage;
    // Keyed by tile position in points; with 95-point thumbnails, 190 is the third tile (p = 0,
    // 95, 190).
    std::map<double, QImage> thumbAt;
    // Every position the strip requests, in order, so tests can check which tiles near the visible
    // rect were fetched.
    std::vector<double> asked;
    std::vector<int32_t> positions;
    std::vector<MarkPresentObject> freezes;
    std::vector<Change> changes;
};

class FakeCtrlDelegate : public FilmStripViewCtrlDelegate {
  public:
    void filmStripVernierPositionChanged(double time) override { times.push_back(time); }
    void filmStripVernierPositionChangedEx(const MarkPresentObject&) override { ++freezePresses; }
    std::optional<std::vector<MarkInfo>> filmViewMarkInfomation() override { return marks; }
    // Logs the edit and then returns editAnswer, which defaults to {0, 0.0} unless the test sets
    // it.
    std::pair<int32_t, double> filmViewMarkInfoChanged(const MarkInfo& m, bool sync) override {
        edits.push_back({m, sync});
        return editAnswer;
    }
    bool defaultDrawDash() override { return false; }
    std::optional<QString> defaultDrawBkText() override { return QStringLiteral("Import"); }
    std::optional<QColor> defaultDrawTextColor() override { return QColor(159, 159, 159); }
    QImage defaultDrawTipImage() override { return {}; }
    QImage defaultDrawBkImage() override { return {}; }
    std::optional<QColor> defaultDrawBkColor() override { return QColor(235, 235, 235); }
    // Counts each question so a test can see whether focus was consulted, whatever the answer.
    bool markInfoIsFocus(const MarkInfo&) override {
        ++focusQuestions;
        return focus;
    }
    bool filmViewCanOperation() override { return canOperation; }
    bool filmstripViewCanTrim() override { return true; }
    bool filmViewCanAddMultiFiles() override { return false; }
    void filmViewWillAddFile(const QStringList& paths) override { dropped = paths; }
    void fileViewMediaObjectChanged(const std::shared_ptr<NRMediaObject>& obj) override {
        mediaChanges.push_back(obj);
    }
    bool filmViewDeleteKeyDown() override {
        ++deleteKeys;
        return deleteAnswer;
    }

    std::vector<double> times;
    int freezePresses = 0;
    std::optional<std::vector<MarkInfo>> marks;
    std::vector<FakeStripDelegate::Change> edits;
    std::pair<int32_t, double> editAnswer{0, 0.0};
    bool focus = false;
    int focusQuestions = 0;
    bool canOperation = true;
    QStringList dropped;
    std::vector<std::shared_ptr<NRMediaObject>> mediaChanges;
    int deleteKeys = 0;
    bool deleteAnswer = true;
};

// A clip of a given source length (seconds) and picture size.
class TestClip : public NRMediaObject {
  public:
    // The frame rate is fixed at 30 for every clip; only the length and picture size vary.
    TestClip(double seconds, QSizeF size = QSizeF(1920, 1080)) {
        mediaLength_ = seconds;
        resolution_ = size;
        frameRate_ = 30;
    }
};
