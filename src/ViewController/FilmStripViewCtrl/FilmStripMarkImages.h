#pragma once

#include <QString>
#include <optional>

#include "ViewController/FilmStripViewCtrl/MarkInfo.h"

// The names of the images the filmstrip draws for a record, by kind, the mark's values and
// focus. Pure.
namespace FilmStripMarkImages {

enum class Kind { Mark, SpeedBackground, Speed, Reverse, Replay };

// The speed counts as changed when switched on and its hundredths, cut toward zero, are not 100
// (1.004 is unchanged, 0.999 changed).
bool speedChanged(const MarkInfo& info);
// Whether the record gets an icon of this kind at all (the frame and background always may).
bool iconDue(Kind kind, const MarkInfo& info);
// The image name, or none.
std::optional<QString> imageName(Kind kind, const MarkInfo& info, bool focus);

}  // namespace FilmStripMarkImages
