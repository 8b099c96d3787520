/*
 * Deletes the file named by path when the copy is destroyed, if a path is set.
 */
#include "Kest/KestPreviewCopy.h"

#include <cstdio>

namespace kest {

KestPreviewCopy::~KestPreviewCopy() {
    if (!path.empty())
        std::remove(path.c_str());
}

}  // namespace kest
