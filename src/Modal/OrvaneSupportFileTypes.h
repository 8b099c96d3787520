#pragma once

#include <QStringList>

// The file extensions accepted for import (lower case, no dot), in the order the open panel and
// the time ruler's drop check read them. Duplicates are part of the list ("dat" and "3g2" twice):
// 34 entries. Made once on first use; any thread.
const QStringList& g_orvaneSupportFileTypes();
