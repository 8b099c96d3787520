/*
 * Maps a mark record and a focus flag to an image resource name. Each kind is gated through
 * iconDue first, so imageName returns none where no icon is due. Every name is a fixed stem plus a
 * _focus or _normal suffix.
 */
#include "ViewController/FilmStripViewCtrl/FilmStripMarkImages.h"

#include <cstdint>

namespace FilmStripMarkImages {

namespace {

QString pick(const char* stem, bool focus) {
    return QString::fromLatin1(stem) +
           (focus ? QStringLiteral("_focus") : QStringLiteral("_normal"));
}

}  // namespace

// With bSpeed off the speed never counts as changed, whatever speedValue holds.
bool speedChanged(const MarkInfo& info) {
    return info.bSpeed && int32_t(info.speedValue * 100) != 100;
}

bool iconDue(Kind kind, const MarkInfo& info) {
    switch (kind) {
        case Kind::Mark:
            return info.markType != MarkType::None;
        case Kind::SpeedBackground:
            return true;
        case Kind::Speed:
            return speedChanged(info);
        case Kind::Reverse:
            // Reverse needs replay switched on as well.
            return info.bReplay && info.bReverse;
        case Kind::Replay:
            return info.bReplay;
    }
    return false;
}

std::optional<QString> imageName(Kind kind, const MarkInfo& info, bool focus) {
    if (!iconDue(kind, info))
        return std::nullopt;
    // Speeds below 1.0 count as slower, so 0.5 takes the slow icon and 2.0 the fast one. An
    // unchanged speed never reaches the speed icon because iconDue excludes it.
    const bool slower = info.speedValue < 1.0;
    switch (kind) {
        case Kind::Mark:
            return pick(
                info.markType == MarkType::Freeze ? "filmstrip_mark_freeze" : "filmstrip_mark_trim",
                focus);
        case Kind::SpeedBackground:
            if (!speedChanged(info))
                return pick("filmstrip_mark_speed_normal_bk", focus);
            // The resources are named so: a slowed mark has the "fast" background.
            return pick(slower ? "filmstrip_mark_speed_fast_bk" : "filmstrip_mark_speed_slow_bk",
                        focus);
        case Kind::Speed:
            return pick(slower ? "vantrel_mark_speed_slow" : "vantrel_mark_speed_fast", focus);
        case Kind::Reverse:
            return pick("filmstrip_mark_reverse", focus);
        case Kind::Replay:
            return pick("filmstrip_mark_replay", focus);
    }
    return std::nullopt;
}

}  // namespace FilmStripMarkImages
