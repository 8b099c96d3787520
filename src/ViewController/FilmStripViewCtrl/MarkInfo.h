#pragma once

#include <cstdint>
#include <memory>
#include <variant>

class NRMarkInfoObject;
class NRFreezeObject;

// The filmstrip's value record of one speed mark or freeze frame, in pixels from the strip's
// time zero, and the small enumerations that travel with it. The main window's adapter builds
// the records from the clip, the filmstrip controller passes them through, the filmstrip view
// draws them and sends back edited copies. Any thread (plain values).

// The kind of a record; the order is the value.
enum class MarkType : int32_t {
    None = 0,    // made by no producer; neither drawn nor hit-tested
    Trim = 1,    // a speed mark: a range with two draggable edges
    Freeze = 2,  // a freeze frame: one position
};

// Where a mark's edge handles lie, W being the handle width, s and e the view x of the edges:
//   InSideDraw   s .. s + W and e - W .. e (inside the range)
//   MidSideDraw  centred on each edge, (W - 1) / 2 either side
//   OutSideDraw  s - W .. s and e .. e + W (outside the range)
// Zone bounds are included at both ends.
enum class TrimMarkDrawType : int32_t {
    InSideDraw = 0,
    MidSideDraw = 1,
    OutSideDraw = 2,
};

// What the filmstrip view's current press holds (`FilmStripView::MouseType`).
enum class FilmStripMouseType : int32_t {
    None = 0,
    TrimLeft = 1,
    TrimRight = 2,
    // An edge is held and the first drag's direction decides which; a release without a drag
    // counts as TrimLeft. No hit test produces it.
    TrimLeftOrRight = 3,
    Freeze = 4,
};

// The model object a record stands for: the mark of a Trim record, the freeze frame of a Freeze
// record, or nothing.
using MarkPresentObject = std::variant<std::monostate, std::shared_ptr<NRMarkInfoObject>,
                                       std::shared_ptr<NRFreezeObject>>;

// One record. An edited copy carries -1 in the edge that did not move; a receiver treats a
// negative edge as unmoved, so a copy with both edges negative changes nothing.
struct MarkInfo {
    MarkType markType = MarkType::None;
    int32_t startPos = 0;  // pixel of the first frame (of the freeze frame)
    int32_t endPos = 0;    // pixel of the last frame, included; startPos for a freeze frame
    int32_t minStartPos = 0;
    int32_t maxStartPos = 0;
    int32_t minEndPos = 0;
    int32_t maxEndPos = 0;
    bool bSpeed = false;
    double speedValue = 1.0;
    bool bReverse = false;
    bool bReplay = false;
    int32_t replayTimes = 0;
    MarkPresentObject presentObj;
};
