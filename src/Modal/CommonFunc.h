#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

// Free functions shared by the engine set-up, the thumbnail streams, the LUT store, the export
// flow and usage reporting. Main thread unless a line says otherwise.

// A folder exists at `path` afterwards (parents made as needed). Empty path or a file in the
// way: false. A trailing "/" is ignored.
bool makeFolderExist(const QString& path);

// `path` itself when nothing exists there (its parent folder is made), else the first free
// "<base>-N.<ext>" from N = 1 on.
QString AutoRenamePath(const QString& path);
// The first free "<base>-N[.<ext>]" from n on; `extension` may be empty.
QString AutoRenamePathWithNo(const QString& base, const QString& extension, int n);

// Whether this process may write / read the item at `path`.
bool ItemWritable(const QString& path);
bool ItemReadable(const QString& path);

// Whether `path` starts, as plain text, with the tool's data folder (data folder + "/" +
// CFBundleName) or the user's Movies, Pictures, Music or Downloads folder.
bool isAuthoredFilePath(const QString& path);

// Folder access to remember between runs. Linux has no bookmarks: the path itself is stored in
// a dictionary under `key` in the user defaults, and read back as it was stored.
bool storeFileURLWithBookmark(const QString& path, const QString& key);
QString getPathStoreBookmark(const QString& path, const QString& key);

// Sleep and shut-down requests, by their four-character event identifiers (first character in
// the highest byte). 0 when the request was sent; a negative code otherwise.
inline constexpr uint32_t kAESleep = 0x736C6570;     // 'slep'
inline constexpr uint32_t kAEShutDown = 0x73687574;  // 'shut'
int32_t SendAppleEventToSystemProcess(uint32_t eventID);

// Space available to this user on the volume holding `path`, in MiB; 0 when it cannot be read.
// Any thread.
float getLocalDeviceSize(const QString& path);

// A string that identifies this machine: its product serial when readable, else a stable
// application-specific hash of /etc/machine-id, else a new UUID.
QString getPlatformSerialNumber();
// Tests: where the serial and machine id are read from.
void setPlatformIdentityFiles(const QString& serialFile, const QString& machineIdFile);

// Values of the tool's Info.plist (plain / localised); invalid for an empty or missing key.
QVariant ValueForKeyInInfoPlist(const QString& key);
QVariant ValueForKeyInLocalizedInfoDictionary(const QString& key);

// The four characters of `code` from its lowest byte to its highest ("H264").
QString convertUIntToNSString(uint32_t code);
