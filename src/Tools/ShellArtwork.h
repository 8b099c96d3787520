#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The windows' and panels' own artwork, drawn by code: the application image "vvicon", the
// push-button faces, the page, export, player, filmstrip, ruler and panel buttons, the filmstrip's
// mark images and the playhead. Images stretched three-part have odd widths so that their caps
// are symmetric; normal/down and normal/focus pairs share their size. Main thread.
class ShellArtwork {
  public:
    // Registers every image below with ImageStore (drawn at first use). Idempotent.
    static void registerImages();
    // registerImages(), then ImageStore::named(name).
    static QImage image(const QString& name);
    // The names registered by registerImages().
    static QStringList names();
};
