#include "Platform/SheetHost.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "Platform/AlertKeys.h"
#include "Platform/EndedSheets.h"
#include "Platform/KeyboardReturn.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Platform/X11Focus.h"

namespace {

const char* const kButtonIndex = "orvaneAlertButtonIndex";

// The Qt host: sheets are window-modal children of their parent, placed at its top centre.
// An attached sheet keeps the keyboard, so that Return answers its default button: whenever its
// parent takes the keyboard (a click on the parent, or the window manager handing it to the
// parent as another window closes), the sheet takes it back. The parent is blocked meanwhile
// and would drop every key.
class QtSheetHost final : public SheetHost {
  public:
    QtSheetHost() {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            focusWatch_ = QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                                           [this](QWindow* w) { keepKeyboardOnSheetOf(w); });
    }
    ~QtSheetHost() override { QObject::disconnect(focusWatch_); }

    bool beginSheet(QWidget* sheet, QWidget* parent, EndHandler handler) override {
        if (!sheet || !parent || sheet == parent || attachedSheet(parent) || sheetParent(sheet))
            return false;
        parent = parent->window();
        const QSize size = sheet->size();
        if (sheet->parentWidget() != parent)
            sheet->setParent(parent, Qt::Dialog | (sheet->windowFlags() & ~Qt::WindowType_Mask));
        if (sheet->isVisible())
            sheet->hide();
        sheet->setWindowModality(Qt::WindowModal);
        sheet->resize(size);
        const QRect pf = parent->geometry();
        sheet->move(pf.x() + (pf.width() - size.width()) / 2, pf.y());
        endedSheets_.begun(sheet);
        sheets_.push_back({parent, sheet, std::move(handler), KeyboardReturn(parent)});
        sheet->show();
        sheet->raise();
        sheet->activateWindow();
        return true;
    }

    void endSheet(QWidget* sheet, int returnCode) override {
        for (auto it = sheets_.begin(); it != sheets_.end(); ++it) {
            if (it->sheet == sheet && sheet) {
                EndHandler handler = std::move(it->handler);
                it->keyboard.giveBack();
                endedSheets_.ended(it->sheet, it->parent);
                // Qt may have dropped the window's own focus-in while the sheet blocked it: no
                // later change of the focused window would then tell that the sheet kept it.
                if (it->parent)
                    giveKeyboardBackLater(it->sheet, it->parent);
                sheets_.erase(it);
                if (handler)
                    handler(returnCode);
                return;
            }
        }
    }

    QWidget* attachedSheet(QWidget* parent) const override {
        if (!parent)
            return nullptr;
        QWidget* top = parent->window();
        for (const Record& r : sheets_) {
            if (r.parent == top && r.sheet)
                return r.sheet;
        }
        return nullptr;
    }

    QWidget* sheetParent(QWidget* sheet) const override {
        for (const Record& r : sheets_) {
            if (sheet && r.sheet == sheet)
                return r.parent;
        }
        return nullptr;
    }

    QWidget* beginOpenPanel(QWidget* parent, const OpenPanelOptions& options,
                            OpenPanelHandler handler) override {
        prune();
        if (parent && attachedSheet(parent)) {
            if (handler)
                handler(kCancelButton, {});
            return nullptr;
        }
        auto* panel = new QFileDialog(nullptr);
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->setOption(QFileDialog::DontUseNativeDialog, true);
        panel->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
        if (options.canChooseDirectories && !options.canChooseFiles) {
            panel->setFileMode(QFileDialog::Directory);
            panel->setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            panel->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
        }
        if (!options.allowedFileTypes.isEmpty()) {
            QStringList patterns;
            for (const QString& type : options.allowedFileTypes)
                patterns << "*." + type.toLower() << "*." + type.toUpper();
            patterns.removeDuplicates();
            panel->setNameFilter(L10n::tr("Supported files") + " (" + patterns.join(' ') + ")");
        }
        if (!options.directory.isEmpty())
            panel->setDirectory(options.directory);
        panel->setWindowTitle(titleOr(options.title));
        const QStringList types = options.allowedFileTypes;
        QPointer<QFileDialog> guard(panel);
        auto finish = [this, panel, types, handler](int result) {
            QStringList chosen;
            if (result == QDialog::Accepted) {
                for (const QString& path : panel->selectedFiles()) {
                    if (QFileInfo(path).isDir() || matchesFileTypes(path, types))
                        chosen << path;
                }
            }
            const int response =
                result == QDialog::Accepted && !chosen.isEmpty() ? kOKButton : kCancelButton;
            endSheet(panel, response);
            panel->hide();
            panel->deleteLater();
            if (handler)
                handler(response, response == kOKButton ? chosen : QStringList());
        };
        if (!parent) {
            QObject::connect(panel, &QDialog::finished, panel, [panel](int result) {
                if (ModalRunner::current().modalWindow() == panel)
                    ModalRunner::current().stopModalWithCode(result == QDialog::Accepted
                                                                 ? ModalRunner::kStopResponse
                                                                 : ModalRunner::kAbortResponse);
            });
            const int code = ModalRunner::current().runModalForWindow(panel);
            finish(code == ModalRunner::kStopResponse && guard ? QDialog::Accepted
                                                               : QDialog::Rejected);
            return nullptr;
        }
        QObject::connect(panel, &QDialog::finished, panel, finish);
        beginSheet(panel, parent, {});
        return panel;
    }

    QWidget* beginAlert(QWidget* parent, const AlertOptions& options, EndHandler handler) override {
        prune();
        if (!parent || attachedSheet(parent)) {
            const int code = runAlert(options);
            if (handler)
                handler(code);
            return nullptr;
        }
        QMessageBox* box = makeAlert(options);
        QObject::connect(box, &QDialog::finished, box, [this, box, handler](int) {
            const int code = codeOf(box);
            endSheet(box, code);
            box->hide();
            box->deleteLater();
            if (handler)
                handler(code);
        });
        beginSheet(box, parent, {});
        if (options.onShow)
            options.onShow(box);
        return box;
    }

    int runAlert(const AlertOptions& options) override {
        QMessageBox* box = makeAlert(options);
        QPointer<QMessageBox> guard(box);
        // A button ends the run with its own code; an abort from elsewhere ends it with that.
        QObject::connect(box, &QMessageBox::buttonClicked, box, [box](QAbstractButton* b) {
            if (ModalRunner::current().modalWindow() == box)
                ModalRunner::current().stopModalWithCode(kAlertFirstButtonReturn +
                                                         b->property(kButtonIndex).toInt());
        });
        // Closed without a button (the title bar): the code of its escape button.
        QObject::connect(box, &QDialog::finished, box, [box] {
            if (ModalRunner::current().modalWindow() == box)
                ModalRunner::current().stopModalWithCode(codeOf(box));
        });
        if (options.onShow) {
            const auto onShow = options.onShow;
            QTimer::singleShot(0, box, [box, onShow] { onShow(box); });
        }
        const int code = ModalRunner::current().runModalForWindow(box);
        if (guard) {
            box->hide();
            box->deleteLater();
        }
        return code;
    }

    void setAlertInformativeText(QWidget* alert, const QString& text) override {
        if (auto* box = qobject_cast<QMessageBox*>(alert))
            box->setInformativeText(text);
    }

  private:
    struct Record {
        QPointer<QWidget> parent;
        QPointer<QWidget> sheet;
        EndHandler handler;
        // The parent's keyboard as the sheet came up, handed back when it ends.
        KeyboardReturn keyboard;
    };

    void keepKeyboardOnSheetOf(QWindow* focused) {
        if (!focused)
            return;
        // A sheet shown only briefly (a quick import) may be handed the keyboard by the window
        // system after it has ended and gone: its window gets it back, as a window does when its
        // sheet ends.
        if (const std::optional<EndedSheets::Entry> r = endedSheets_.find(focused)) {
            giveKeyboardBackLater(r->sheet, r->parent);
            return;
        }
        for (const Record& r : sheets_) {
            if (r.parent && r.sheet && r.parent->windowHandle() == focused) {
                // After the events at hand: a sheet ended among them (and hidden by its owner)
                // must not be activated, or the window system may hand it the keyboard after it
                // has gone, and the window beneath would never get it back.
                QTimer::singleShot(0, r.sheet,
                                   [this, alive = std::weak_ptr<bool>(alive_), sheet = r.sheet,
                                    parent = r.parent] {
                                       if (alive.lock() && sheet && parent)
                                           giveKeyboardToSheet(sheet, parent);
                                   });
                return;
            }
        }
    }

    // After the events at hand (the owner hides the sheet right after its end): when Qt still
    // takes the ended sheet, hidden, for the focused window, its window gets the keyboard back.
    void giveKeyboardBackLater(QWidget* sheet, QWidget* parent) {
        QTimer::singleShot(0, parent,
                           [this, alive = std::weak_ptr<bool>(alive_),
                            sheet = QPointer<QWidget>(sheet), parent = QPointer<QWidget>(parent)] {
                               if (alive.lock() && sheet && parent && !sheet->isVisible() &&
                                   !sheetParent(sheet) && parent->isVisible() &&
                                   QGuiApplication::focusWindow() == sheet->windowHandle() &&
                                   !QGuiApplication::modalWindow())
                                   giveKeyboardBackTo(parent);
                           });
    }

    // The window beneath an ended sheet that Qt still takes for the focused one. The window
    // manager has mostly handed it the keyboard already: Qt took a focus-in for the sheet that
    // came in late, after the one for this window, or skipped this window's focus-in while the
    // sheet still blocked it. Asking for the keyboard then changes nothing on the X server, so no
    // focus-in would ever follow; Qt is told again where the X server's keyboard is instead.
    static void giveKeyboardBackTo(QWidget* parent) {
        QWindow* window = parent->windowHandle();
        if (!X11Focus::holdsKeyboard(window) || !X11Focus::sendFocusIn(window))
            parent->activateWindow();
    }

    void giveKeyboardToSheet(QWidget* sheet, QWidget* parent) {
        if (sheetParent(sheet) != parent || !sheet->isVisible() ||
            QGuiApplication::focusWindow() != parent->windowHandle())
            return;
        // Not past a modal window shown over the sheet: that one keeps the keyboard.
        QWindow* modal = QGuiApplication::modalWindow();
        if (modal && modal != sheet->windowHandle())
            return;
        sheet->raise();
        sheet->activateWindow();
    }

    void prune() {
        std::erase_if(sheets_, [](const Record& r) { return !r.sheet || !r.parent; });
    }

    // A panel or alert without a title of its own is titled with the application's name, like
    // every other window (the file dialog's default would be an untranslated "Open").
    static QString titleOr(const QString& title) {
        return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
    }

    static QMessageBox* makeAlert(const AlertOptions& options) {
        auto* box = new QMessageBox(nullptr);
        box->setWindowTitle(titleOr(options.title));
        box->setText(options.messageText);
        box->setInformativeText(options.informativeText);
        switch (options.style) {
            case AlertStyle::Warning:
                box->setIcon(QMessageBox::Warning);
                break;
            case AlertStyle::Informational:
                box->setIcon(QMessageBox::Information);
                break;
            case AlertStyle::Critical:
                box->setIcon(QMessageBox::Critical);
                break;
        }
        if (!options.icon.isNull())
            box->setIconPixmap(QPixmap::fromImage(options.icon)
                                   .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        QStringList titles = options.buttons;
        if (titles.isEmpty())
            titles << L10n::tr("OK");
        QList<QAbstractButton*> buttons;
        for (int i = 0; i < titles.size(); ++i) {
            QAbstractButton* b = box->addButton(
                titles[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
            b->setProperty(kButtonIndex, i);
            buttons << b;
        }
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
        // The keys of every alert; the escape button also answers a close by the title bar.
        box->setEscapeButton(AlertKeys::escapeButton(buttons));
        AlertKeys::install(
            box, [buttons = QList<QPointer<QAbstractButton>>(buttons.begin(), buttons.end())] {
                return QList<QAbstractButton*>(buttons.begin(), buttons.end());
            });
        if (!options.centreOn.isNull()) {
            box->adjustSize();
            const QRect f = options.centreOn;
            box->move(f.x() + (f.width() - box->width()) / 2,
                      f.y() + (f.height() - box->height()) / 2);
        }
        return box;
    }

    // Closed without a button (Escape with no escape button): the last button.
    static int codeOf(QMessageBox* box) {
        QAbstractButton* clicked = box->clickedButton();
        const int index = clicked ? clicked->property(kButtonIndex).toInt()
                                  : qMax(0, int(box->buttons().size()) - 1);
        return kAlertFirstButtonReturn + index;
    }

    std::vector<Record> sheets_;
    EndedSheets endedSheets_;
    QMetaObject::Connection focusWatch_;
    // For work this host left on the event loop: gone with the host.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::shared_ptr<SheetHost>& slot() {
    static std::shared_ptr<SheetHost> host;
    return host;
}

}  // namespace

SheetHost& SheetHost::current() {
    auto& s = slot();
    if (!s)
        s = std::make_shared<QtSheetHost>();
    return *s;
}

void SheetHost::setCurrent(std::shared_ptr<SheetHost> host) {
    slot() = std::move(host);
}

bool SheetHost::matchesFileTypes(const QString& path, const QStringList& allowedFileTypes) {
    if (allowedFileTypes.isEmpty())
        return true;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    for (const QString& type : allowedFileTypes) {
        if (suffix.compare(type, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
