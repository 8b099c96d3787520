/*
 * Shared pieces of the export windows: a dialog that Escape closes, one font of fixed pixel size,
 * labels in that font and text colour, image faces for buttons, and a window title taken from the
 * bundle.
 */
#include "ViewController/ExportWindowCtrl/ExportWindowParts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "Platform/Bundle.h"
#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Tools/ImageButton.h"
#include "Tools/ImageStretchDrawing.h"

namespace ExportWindowParts {

// The window has no parent, and Qt::Dialog gives it dialog decoration as a top-level window.
DialogWindow::DialogWindow() : QLBackgroundView(nullptr) {
    setWindowFlags(Qt::Dialog);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Every key other than Escape goes on to the base view, so its own handling is kept.
    QLBackgroundView::keyPressEvent(event);
}

QFont windowFont() {
    QFont font = QApplication::font();
    // Pixel size rather than point size keeps the text fitting the fixed pixel layouts of the
    // windows.
    font.setPixelSize(kFontPixels);
    return font;
}

QLabel* makeLabel(QWidget* parent, const QRect& frame, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setFont(windowFont());
    label->setGeometry(frame);
    label->setAlignment(alignment);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kTextColor);
    label->setPalette(pal);
    return label;
}

void setButtonFaces(ImageButton* button, const char* normal, const char* down) {
    if (!button)
        return;
    const QSizeF size(button->size());
    // When a face's image cannot be built, the button keeps the face it already had.
    if (auto image = stretchableImageForThreePart(ImageStore::named(normal), size, true, 1))
        button->setImage(*image);
    if (auto image = stretchableImageForThreePart(ImageStore::named(down), size, true, 1))
        button->setAlternateImage(*image);
}

void setTitleFromBundle(QWidget* window) {
    const QVariantMap& info = Bundle::mainBundle().infoDictionary();
    // With no window or an empty dictionary the title is left unchanged; a name that is not text
    // falls back to a fixed name, which is localised too.
    if (window && !info.isEmpty()) {
        const QVariant name = info.value(QStringLiteral("CFBundleName"));
        window->setWindowTitle(L10n::tr(
            name.typeId() == QMetaType::QString ? name.toString() : QStringLiteral("Vantrel")));
    }
}

}  // namespace ExportWindowParts
