#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace varnex {

// One key to write: Key=Value in Section.
struct ProfileEntry {
    QString section;
    QString key;
    QString value;
};

// The keys of one profile file, read once, so a caller that needs many keys sees one state of
// the file. Lookups follow ProfileFile::ReadString. Lines may end in CR LF, LF or CR.
class ProfileFileContent {
public:
    static ProfileFileContent FromBytes(const QByteArray& bytes);
    // Nothing when the file is missing, is no plain file or cannot be read whole.
    static std::optional<ProfileFileContent> TryLoad(const QString& path);
    // An empty content when the file is missing or cannot be read.
    static ProfileFileContent Load(const QString& path);

    // The value of the key, or nothing when the section or the key is missing.
    std::optional<QString> Find(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key,
                  const QString& defaultValue = QString()) const;

private:
    struct Item {
        bool isSection = false;
        QString name;  // case-folded: names match without regard to case
        QString value;
    };
    std::vector<Item> items_;  // section headers and keys in file order
};

// Windows-style profile ("ini") files, byte for byte the same on every system: Windows-1252
// text, CR LF line ends, "[Section]" and "Key=Value" lines.
// Section and key names match without regard to case. Writing replaces a value in place, adds
// a new key at the end of its section and a new section at the end of the file, and replaces
// the file atomically (temporary file, then rename), so a crash leaves the old file whole.
class ProfileFile {
public:
    // The value, or `defaultValue` when the file, section or key is missing. Leading and
    // trailing blanks of the value are removed, as are one pair of surrounding quotes.
    static QString ReadString(const QString& path, const QString& section, const QString& key,
                              const QString& defaultValue = QString());

    // Returns false when the file could not be written; the old file is then unchanged.
    // Lines written end in CR LF; every other line keeps its bytes and its line end.
    static bool WriteString(const QString& path, const QString& section, const QString& key,
                            const QString& value);

    // The same as one WriteString per entry, in order, but the file is replaced once: either
    // every entry is stored or the old file stays as it was. A name the format cannot hold
    // fails the whole write.
    static bool WriteStrings(const QString& path, const std::vector<ProfileEntry>& entries);
};

// Windows-1252 <-> Unicode. Characters outside the code page become '?'.
QByteArray ToWindows1252(const QString& text);
QString FromWindows1252(const QByteArray& bytes);

}  // namespace varnex
