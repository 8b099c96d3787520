#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class Bundle;

// Facts about the tool's own bundle from its Info.plist: names, version, icon, notice, identifier
// and web links. A link missing from the Info.plist falls back to the link-redirect service when
// the redirect base can be made. No instances, no state. Main thread.
class ZTHostInfo {
  public:
    ZTHostInfo() = delete;

    // The bundle whose Info.plist is read: the tool's main bundle.
    static const Bundle& mainBundleWithHostInfo();
    // "CFBundleName", else "CFBundleDisplayName", else empty.
    static QString productName();
    static QString shortVersion();
    // The bundle's icon file ("CFBundleIconFile", as .icns or as named), else the generic
    // application icon.
    static QIcon icon();
    static QString homePageURL();
    static QString supportURL();
    static QString copyright();
    // "CFBundleIdentifier"; a null string when missing.
    static QString bundleID();
    static QString surveyURL();
    static QString helpOnlineURL();
    static QString liveChatURL();
    static QString customerServiceURL();
    static QString productPageURL();
    static QString custom1URL();
    static QString custom2URL();
    static QString custom3URL();
    static QString custom4URL();
    static QString custom5URL();
    // False when "NoVRXJump" is present with a true value.
    static bool shouldJumpVRX();
    static QString jumpVRXInstallURL();
    static QString jumpVRXUpdateURL();
    static QString version();
};

// The redirect base: "<service>/go.php?pid=<PID>&vid=<CFBundleVersion>", the service chosen by
// the identifier's second component; empty when "PID" or "CFBundleVersion" is missing or the
// identifier has fewer than three components.
QString vrxString();

// The first of the preferred languages that is exactly "ja", "de" or "en"; "en" when none is.
// The preferred languages are L10n's.
QString GetPreferedLanguage();
// The same rule over a given list.
QString preferedLanguageFrom(const QStringList& languages);
