/*
 * Reads the main bundle's Info.plist values by key and turns them into names, version, icon and
 * links. Every getter goes through infoValue, so all answers come from Bundle::mainBundle, and
 * text values count only when stored as strings. Link getters prefer their own key and otherwise
 * append a per-link code to the redirect base from vrxString, ending empty when neither exists.
 */
#include "Platform/ZTHostInfo.h"

#include <QImage>
#include <QPixmap>
#include <QUrl>

#include "Platform/Bundle.h"
#include "Platform/L10n.h"
#include "Platform/Workspace.h"

namespace {

// The link-redirect service; %1 is the maker's name, the identifier's second component.
const char* const kRedirectServiceTemplate = "https://links.%1.com/go.php";

QVariant infoValue(const QString& key) {
    return ZTHostInfo::mainBundleWithHostInfo().objectForInfoDictionaryKey(key);
}

// The value as text; a null string when missing or not text.
QString infoString(const QString& key) {
    const QVariant v = infoValue(key);
    // A value of another type, such as a number, counts as missing rather than being converted.
    if (!v.isValid() || v.metaType().id() != QMetaType::QString)
        return {};
    return v.toString();
}

// Turns a null string into an empty one, so callers can't tell missing from empty; bundleID skips
// this and keeps the null.
QString orEmpty(const QString& s) {
    return s.isNull() ? QString("") : s;
}

// Own key first when non-empty; else the redirect base plus `code`, which joins the base's query
// after vid, e.g. a base ending in "&vid=2" gives "…&vid=2&m=dh"; else empty.
QString linkGetter(const char* key, const char* code) {
    const QString value = infoString(QString::fromLatin1(key));
    if (!value.isEmpty())
        return value;
    const QString base = vrxString();
    if (!base.isEmpty())
        return base + QString::fromLatin1(code);
    // `value` is null or empty here, so this always yields the empty string.
    return orEmpty(value);
}

}  // namespace

const Bundle& ZTHostInfo::mainBundleWithHostInfo() {
    return Bundle::mainBundle();
}

QString ZTHostInfo::productName() {
    const QString name = infoString("CFBundleName");
    // isNull, not isEmpty: an empty CFBundleName string is returned as it is and does not fall
    // back to the display name.
    if (!name.isNull())
        return name;
    return orEmpty(infoString("CFBundleDisplayName"));
}

QString ZTHostInfo::shortVersion() {
    return orEmpty(infoString("CFBundleVersion"));
}

QIcon ZTHostInfo::icon() {
    const QString file = infoString("CFBundleIconFile");
    const Bundle& bundle = mainBundleWithHostInfo();
    // Tries the name with the icns type first, then the name as given; a file that is found but
    // doesn't decode also ends at the generic icon.
    QString path = bundle.pathForResource(file, "icns");
    if (path.isEmpty())
        path = bundle.pathForResource(file);
    if (!path.isEmpty()) {
        const QImage image(path);
        if (!image.isNull())
            return QIcon(QPixmap::fromImage(image));
    }
    return Workspace::current().genericApplicationIcon();
}

QString ZTHostInfo::homePageURL() {
    return linkGetter("HomePageURL", "&m=dh");
}
QString ZTHostInfo::supportURL() {
    return linkGetter("SupportURL", "&m=ds");
}
QString ZTHostInfo::copyright() {
    return orEmpty(infoString("NSHumanReadableCopyright"));
}
QString ZTHostInfo::bundleID() {
    return infoString("CFBundleIdentifier");
}
QString ZTHostInfo::surveyURL() {
    return orEmpty(infoString("SurveyURL"));
}
QString ZTHostInfo::helpOnlineURL() {
    return linkGetter("HelpOnlineURL", "&m=do");
}
QString ZTHostInfo::liveChatURL() {
    const QString chat = infoString("LiveChatURL");
    if (!chat.isEmpty())
        return chat;
    // Falls back to supportURL, itself possibly a redirect link, rather than to a redirect code of
    // its own.
    return orEmpty(supportURL());
}
QString ZTHostInfo::customerServiceURL() {
    return linkGetter("CustomerServiceURL", "&m=dc");
}
QString ZTHostInfo::productPageURL() {
    return linkGetter("ProductPageURL", "&m=dp");
}
QString ZTHostInfo::custom1URL() {
    return linkGetter("Custom1URL", "&m=c1");
}
QString ZTHostInfo::custom2URL() {
    return linkGetter("Custom2URL", "&m=c2");
}
QString ZTHostInfo::custom3URL() {
    return linkGetter("Custom3URL", "&m=c3");
}
QString ZTHostInfo::custom4URL() {
    return linkGetter("Custom4URL", "&m=c4");
}
QString ZTHostInfo::custom5URL() {
    return linkGetter("Custom5URL", "&m=c5");
}
bool ZTHostInfo::shouldJumpVRX() {
    const QVariant v = infoValue("NoVRXJump");
    // Absent, or present with a false value, means jump; only a value that converts to true stops
    // it.
    return !(v.isValid() && v.toBool());
}
QString ZTHostInfo::jumpVRXInstallURL() {
    return linkGetter("JumpAfterInstallURL", "&m=i");
}
QString ZTHostInfo::jumpVRXUpdateURL() {
    return linkGetter("CheckUpdateURL", "&m=o");
}
QString ZTHostInfo::version() {
    return shortVersion();
}

QString vrxString() {
    const QVariant pid = infoValue("PID");
    const QVariant vid = infoValue("CFBundleVersion");
    // Only presence is checked: an empty PID still yields a base.
    if (!pid.isValid() || !vid.isValid())
        return {};
    const QStringList parts = infoString("CFBundleIdentifier").split('.');
    // Fewer than three dot-separated parts, e.g. "a.b", gives no base; "a.b.c" picks "b" for the
    // service.
    if (parts.size() < 3)
        return {};
    const QString service = QString::fromLatin1(kRedirectServiceTemplate).arg(parts[1]);
    // Both values are percent-encoded so characters such as & or spaces can't break the query.
    return service + "?pid=" + QString::fromLatin1(QUrl::toPercentEncoding(pid.toString())) +
           "&vid=" + QString::fromLatin1(QUrl::toPercentEncoding(vid.toString()));
}

QString preferedLanguageFrom(const QStringList& languages) {
    for (const QString& lang : languages) {
        // Exact comparison: a regional tag such as "en-US" doesn't match; e.g. ["fr", "de-CH",
        // "ja"] gives "ja".
        if (lang == "ja" || lang == "de" || lang == "en")
            return lang;
    }
    return "en";
}

QString GetPreferedLanguage() {
    return preferedLanguageFrom(L10n::preferredLanguages());
}
