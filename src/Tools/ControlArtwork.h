#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The control kit's own artwork, drawn by code: disclosure triangles, check box and radio faces,
// slider track, fill and knob, scroller slots, stepper arrows and pop-up faces. Images that are
// stretched three-part or nine-part have odd widths (and heights) so their caps are symmetric.
// Main thread.
class ControlArtwork {
  public:
    // Registers every image below with ImageStore (drawn at first use). Idempotent.
    static void registerImages();
    // registerImages(), then ImageStore::named(name): null for a name nobody registered.
    static QImage image(const QString& name);
    // The names registered by registerImages().
    static QStringList names();
};
