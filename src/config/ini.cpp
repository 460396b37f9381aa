#include "config/ini.h"

#include <QDir>

#include "common/app_state.h"
#include "platform/app_data.h"
#include "platform/msgbox.h"
#include "platform/profile_file.h"

namespace varnex {

namespace {

// A value read from the configuration file is cut after this many characters; every value
// the program stores is far shorter.
constexpr qsizetype kMaxValueLength = 254;

QString FileOf(const AppState& state, const std::optional<QString>& filePath) {
    return filePath.has_value() ? *filePath : state.IniFilePath;
}

}  // namespace

QString IniReadString(const AppState& state, const QString& key, const QString& section,
                      const std::optional<QString>& filePath) {
    QString path = FileOf(state, filePath);
    if (path.isEmpty()) path = ParameterFileFallbackPath(state.DeviceTypeString);
    if (key.isEmpty() || path.isEmpty()) return QString();
    return IniValue(ProfileFileContent::Load(path), key, section);
}

QString IniValue(const ProfileFileContent& file, const QString& key, const QString& section) {
    if (key.isEmpty()) return QString();
    QString value = file.Value(section, key);
    value.truncate(kMaxValueLength);
    value.remove(QChar(u'\0'));
    return value;
}

void IniWriteString(const AppState& state, const QString& key, const QString& value,
                    const QString& section, const std::optional<QString>& filePath) {
    const QString path = FileOf(state, filePath);
    if (path.isEmpty()) {
        MsgBox(QStringLiteral("Keine gültige Parameter-Datei vorhanden"), IconCritical,
               QStringLiteral("Fehler"));
        return;
    }
    if (key.isEmpty()) return;
    ProfileFile::WriteString(path, section, key, value);  // a refused write is not reported
}

bool IniWriteStrings(const QString& filePath, const std::vector<ProfileEntry>& entries) {
    if (filePath.isEmpty()) {
        MsgBox(QStringLiteral("Keine gültige Parameter-Datei vorhanden"), IconCritical,
               QStringLiteral("Fehler"));
        return false;
    }
    std::vector<ProfileEntry> stored;
    stored.reserve(entries.size());
    for (const ProfileEntry& entry : entries)
        if (!entry.key.isEmpty()) stored.push_back(entry);
    return ProfileFile::WriteStrings(filePath, stored);
}

QString IniGetCommonAppDataPath() {
    AppDataLookup result = AppDataLookup::OtherFailure;
    const QString folder = CommonAppDataFolder(&result);
    switch (result) {
        case AppDataLookup::Ok:
            return folder;
        case AppDataLookup::InvalidArgument:
            MsgBox(QStringLiteral("Ungültiges Verzeichnis"), IconCritical, QStringLiteral("Fehler"));
            return QString();
        case AppDataLookup::FolderMissing:
            MsgBox(QStringLiteral("Datei-Pfad nicht gefunden"), IconCritical,
                   QStringLiteral("Fehler"));
            return QString();
        case AppDataLookup::OtherFailure:
            break;
    }
    return QString();
}

QString IniFilePathFor(const QString& folder) {
    return folder + QDir::separator() + QString::fromLatin1(ProgramIniFileName);
}

QString ParameterFileFallbackPath(const QString& deviceTypeString) {
    const QString folder = CommonAppDataFolder(nullptr);
    if (folder.isEmpty()) return QString();
    return folder + QDir::separator() + ParameterFileName(deviceTypeString);
}

QString ParameterFileName(const QString& deviceTypeString) {
    // The name comes from the device. Anything that could make it a path (separators, a
    // drive or stream colon, control characters) becomes "_"; without separators ".." is an
    // ordinary part of a file name and the ".GPM" suffix keeps the name from being "." or "..".
    QString name = deviceTypeString + QStringLiteral(".GPM");
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    }
    return name;
}

}  // namespace varnex
