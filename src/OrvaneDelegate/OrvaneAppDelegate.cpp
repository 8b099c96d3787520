/*
 * Runs the tool's launch, menus and link callbacks around one main window controller. The launch
 * hooks run in order: engine configuration, then the window, the menu, the link, the printed
 * arguments and the crash reporter. Menu items reach perform through wireMenu. validateMenuItem
 * decides enabling, both when a menu opens and after any window or Export button event the filter
 * sees. Link callbacks that can arrive off the main thread are moved onto the main queue behind a
 * QPointer.
 */
#include "OrvaneDelegate/OrvaneAppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUrl>
#include <cstdio>

#include "GoogleAnalytics/GoogleAnalytics.h"
#include "Modal/CommonFunc.h"
#include "Modal/OrvaneSetting.h"
#include "Modal/OrvaneSettingEx.h"
#include "OrvaneDelegate/MainMenu.h"
#include "OrvaneMainWndCtrl/OVWindow.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"

#include "Platform/Bundle.h"
#include "Platform/CrashReporter.h"
#include "Platform/L10n.h"
#include "Platform/LaunchArguments.h"
#include "Platform/MainQueue.h"
#include "Platform/SheetHost.h"
#include "Platform/Workspace.h"
#include "Process/LosslessAndVekClient.h"
#include "Tools/ImageButton.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"

// A null client falls back to the process's standard one.
OrvaneAppDelegate::OrvaneAppDelegate(LosslessAndVekClient* client)
    : _mainWndCtrl(std::make_unique<OrvaneMainWndCtrl>(QStringLiteral("OrvaneMainWndCtrl"))),
      client_(client ? client : &LosslessAndVekClient::standardLosslessAndVekClient()) {
    // The window system titles every window and alert that has no title of its own with the
    // application's name, which is otherwise the executable's file name.
    QCoreApplication::setApplicationName(L10n::tr("Vantrel Orvane Tool"));
}

OrvaneAppDelegate::~OrvaneAppDelegate() {
    // The client is cleared only when it still points here, so a delegate that has since taken
    // over is left in place.
    if (client_->delegate() == this)
        client_->setDelegate(nullptr);
}

void OrvaneAppDelegate::applicationWillFinishLaunching() {
    OrvaneSetting::initMutilPlatConfig();
    OrvaneSettingEx::initKestPlatformProConfig();
}

void OrvaneAppDelegate::applicationDidFinishLaunching() {
    // 3-4. The window loads (its set-up runs now) and comes to the front.
    if (QWidget* window = _mainWndCtrl->window()) {
        // window() comes first, because the event filters and the menu both need the window and
        // its Export button to exist.
        _mainWndCtrl->showWindow();
        window->installEventFilter(this);
        if (_mainWndCtrl->_exportBtn)
            _mainWndCtrl->_exportBtn->installEventFilter(this);
    }
    // 5. The main menu, localised.
    if (OVWindow* window = _mainWndCtrl->mainWindow()) {
        MainMenu::build(window->menuBar());
        // Only the top-level menus are wired, so items inside submenus would get no triggered
        // handler.
        for (QAction* item : window->menuBar()->actions())
            wireMenu(item->menu());
    }
    // Localisation runs after wiring and before validation, so the items are connected and in
    // their final language before they are first enabled or disabled.
    initAndLocalizedMainMenu();
    validateMainMenu();
    // 6. The link: the delegate is in place before it opens. Its result is not examined: the
    // client ends the process itself when the link cannot be made.
    client_->setDelegate(this);
    client_->establishTaskConnection();
    // 7. The arguments, as one list.
    std::printf("(%s)\n", qPrintable(LaunchArguments::arguments().join(QStringLiteral(", "))));
    std::fflush(stdout);
    // 8. The crash reporter.
    crashReporter =
        std::make_unique<CrashReporter>(QStringLiteral("Quenlow_Nerabel_Mac"),
                                        QStringLiteral("Quenlow Vantrel"), QStringLiteral("8.3.1"));
    crashReporter->setQuietMode(true);
    crashReporter->setSuppressReply(false);
}

void OrvaneAppDelegate::applicationWillTerminate() {
    _mainWndCtrl->releaseTimelineObject();
}

void OrvaneAppDelegate::openLocalFile() {
    _mainWndCtrl->addFiles();
}

void OrvaneAppDelegate::exportFile() {
    OVPlayViewCtrl* play = _mainWndCtrl->_playCtrl.get();
    // A playing clip is paused, and its button image updated, before the export window opens.
    if (play && play->_player && play->_player->playerStatus() == NRPlayerStatusPlaying) {
        play->_player->pause();
        play->updatePlayerButtonImage();
    }
    _mainWndCtrl->doExportWindow();
}

void OrvaneAppDelegate::onlineHelp() {
    openEditorLink(QStringLiteral("HelpOnlineURL"));
}

void OrvaneAppDelegate::contactService() {
    openEditorLink(QStringLiteral("CustomerServiceURL"));
}

QString OrvaneAppDelegate::editorInfoLink(const QString& key) {
    // The tool's bundle lies at E/Contents/<folder>/Tool.app inside the editor's bundle E.
    QString path = Bundle::mainBundle().bundlePath();
    // Three parent steps go from .../E/Contents/F/Tool.app to .../E/Contents/F, then
    // .../E/Contents, then .../E.
    for (int i = 0; i < 3; ++i)
        path = QFileInfo(path).path();
    if (!QFileInfo(path).isDir())
        return QString();
    const QVariant value = Bundle(path).localizedInfoDictionary().value(key);
    // A value of any type other than a string is treated as absent.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void OrvaneAppDelegate::openEditorLink(const QString& key) {
    const QString link = editorInfoLink(key);
    // With strict parsing, a malformed link is invalid instead of being repaired. An empty or
    // invalid link opens nothing.
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid())
        return;
    Workspace::current().openURL(url);
}

void OrvaneAppDelegate::menuWillOpen(QMenu* menu) {
    // Pruning runs each time the menu opens, so items added after launch are also removed before
    // they show.
    MainMenu::prune(menu);
    validateMainMenu();
}

bool OrvaneAppDelegate::validateMenuItem(const QAction* item) const {
    OVWindow* window = _mainWndCtrl->mainWindow();
    // While a sheet is attached, every item is disabled, Quit included.
    if (window && SheetHost::current().hasAttachedSheet(window))
        return false;
    const QString selector = MainMenu::actionOf(item);
    if (selector == QLatin1String("exportFileWithSender:"))
        return _mainWndCtrl->_exportBtn && _mainWndCtrl->_exportBtn->isEnabled();
    if (selector == QLatin1String("openLocalFileWithSender:"))
        return window && window->isVisible() && !window->isMinimized();
    return true;
}

void OrvaneAppDelegate::validateMainMenu() {
    OVWindow* window = _mainWndCtrl->mainWindow();
    if (!window)
        return;
    for (QAction* top : window->menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* item : menu->actions())
                if (!item->isSeparator() && !item->menu())
                    item->setEnabled(validateMenuItem(item));
}

void OrvaneAppDelegate::initAndLocalizedMainMenu() {
    OVWindow* window = _mainWndCtrl->mainWindow();
    if (!window)
        return;
    MainMenu::localize(window->menuBar(), [](const QString& title) { return L10n::tr(title); });
}

void OrvaneAppDelegate::wireMenu(QMenu* menu) {
    if (!menu)
        return;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuWillOpen(menu); });
    for (QAction* item : menu->actions())
        connect(item, &QAction::triggered, this, [this, item] { perform(item); });
}

void OrvaneAppDelegate::perform(const QAction* item) {
    // A shortcut may fire while its item is out of date: validation decides here as well.
    if (!validateMenuItem(item))
        return;
    const QString selector = MainMenu::actionOf(item);
    if (selector == QLatin1String("openLocalFileWithSender:"))
        openLocalFile();
    else if (selector == QLatin1String("exportFileWithSender:"))
        exportFile();
    else if (selector == QLatin1String("onlineHelpWithSender:"))
        onlineHelp();
    else if (selector == QLatin1String("contactServiceWithSender:"))
        contactService();
    else if (selector == QLatin1String("performMiniaturize:") && _mainWndCtrl->mainWindow())
        _mainWndCtrl->mainWindow()->showMinimized();
    else if (selector == QLatin1String("terminate:"))
        QApplication::closeAllWindows();
}

// The four validated items follow what decides them: the window's visibility and state, sheets
// coming and going (the window is blocked meanwhile) and the Export button's enabling.
bool OrvaneAppDelegate::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::WindowBlocked:
        case QEvent::WindowUnblocked:
        case QEvent::EnabledChange:
            // Validation runs later on the main queue, after the event has been handled, so it
            // reads the new state. If the delegate is gone by then, the QPointer is null and
            // nothing runs.
            MainQueue::async([self = QPointer<OrvaneAppDelegate>(this)] {
                if (self)
                    self->validateMainMenu();
            });
            break;
        default:
            break;
    }
    // The base filter returns false, so watched objects still get every event.
    return QObject::eventFilter(watched, event);
}

void OrvaneAppDelegate::needImportFile(const QString& path) {
    QPointer<OrvaneAppDelegate> self(this);
    // The path is captured by value, because the caller's string may not outlive the hop to the
    // main queue.
    MainQueue::async([self, path] {
        if (self)
            self->_mainWndCtrl->importLocalFiles(QStringList{path});
    });
}

void OrvaneAppDelegate::getMainAppName(const QString& name, const QString& language,
                                       const QString& version) {
    // The tracker is set up with the machine's serial number, and the arguments are passed in the
    // order name, version, language.
    GoogleAnalytics::shared().setDataAnalyticsTrackerID(
        GoogleAnalytics::trackingIdSetting(), getPlatformSerialNumber(), name, version, language);
}
