#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class ImageButton;
class QWidget;

// Functions several windows share: button title colours, widening a control to fit a text,
// choosing an output folder, and making sure a folder exists. Main thread; no state kept
// between calls (apart from the test hooks below).

// Whether `focus` is a text field (or text view) taking typed text: keys that would act on the
// window then belong to it.
bool isEditingText(const QWidget* focus);

// Paints `window`'s background in the light grey of the tool's sheets and alerts.
void fillWithSheetGrey(QWidget* window);

// Gives the title and the alternate title their colours and the system font of `fontSize`
// points; the texts stay as they are.
void setButtonColor(ImageButton* button, const QColor& normalColor, const QColor& alterColor,
                    int fontSize);

// Widens `controler` to the text's width + 20 when it is narrower than the width + 10;
// answers the width added (0 when nothing changed). The text is measured in `font`.
qreal resizeControlWithAttributedString(QWidget* controler, const QString& attributedString,
                                        const QFont& font);
// The same rule on plain numbers: the new width for a control `width` wide and a text
// `textWidth` wide (unchanged when it fits).
qreal widthFittingText(qreal width, qreal textWidth);

// Lets the user choose a folder. With `sheetModal` the panel is modal to that window and a
// cancel answers nothing; without it the panel is application-modal and a cancel answers the
// fallback (which may itself be nothing). A chosen folder that cannot be written is warned
// about, and answered all the same.
std::optional<QString> repickFolder(const std::optional<QString>& baseFolder,
                                    const std::optional<QString>& withDefaultFolder,
                                    QWidget* withSheetModal);
// Where the panel opens: the base folder when it is an existing directory, else the fallback,
// else the base folder as given, else nothing (the panel's own default).
std::optional<QString> repickFolderStartDirectory(const std::optional<QString>& baseFolder,
                                                  const std::optional<QString>& withDefaultFolder);

// Replaceable for tests. The panel answers the confirmed folder, or nothing on cancel; the
// alert shows a message and its informative text with one OK button. Empty functions restore
// the defaults: SheetHost's open panel (waited for in a ModalRunner run when it is a sheet) and
// its application-modal alert.
using FolderPanelRunner = std::function<std::optional<QString>(
    const std::optional<QString>& startDirectory, QWidget* sheetWindow)>;
using FolderAlertRunner = std::function<void(const QString& message, const QString& informative)>;
void setRepickFolderRunners(FolderPanelRunner panel, FolderAlertRunner alert);

// Tells the user that the output folder cannot be written (or made): "Please make sure the output
// folder has write privilege." with its informative text and one OK button, through the alert
// runner above. Returns once the alert is closed.
void alertNoWritePrivilege();

// True when a folder exists at the path when this returns: an existing folder is left alone, a
// missing one is made with its missing parents. No path, a failure, or something that is not a
// folder standing at the path: false.
bool makeSureFolderExist(const std::optional<QString>& folderPath);
