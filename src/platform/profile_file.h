#pragma once

#include <QString>

namespace varnex {

// Windows-style profile ("ini") files, kept byte-compatible with the files of the original
// Windows tool: Windows-1252 text, CR LF line ends, "[Section]" and "Key=Value" lines.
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
    static bool WriteString(const QString& path, const QString& section, const QString& key,
                            const QString& value);
};

// Windows-1252 <-> Unicode. Characters outside the code page become '?'.
QByteArray ToWindows1252(const QString& text);
QString FromWindows1252(const QByteArray& bytes);

}  // namespace varnex
