#include "platform/profile_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <csignal>
#include <vector>

namespace varnex {

namespace {

// 0x80..0x9F of Windows-1252. The five bytes the code page leaves undefined map to the C1
// control of the same number, as Windows does, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char EncodeChar(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighTable.size(); ++i)
        if (kHighTable[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// One line of the file: its bytes without the line end, and the line end as found.
struct Line {
    QByteArray text;
    QByteArray eol;
};

// Lines end in CR LF, LF or a lone CR: files edited on other systems (or by old editors)
// must not read as one long line, which would hide every key after the first.
std::vector<Line> SplitLines(const QByteArray& data) {
    std::vector<Line> lines;
    const qsizetype size = data.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
        qsizetype next = end;
        if (next < size) {
            const bool crLf = data[next] == '\r' && next + 1 < size && data[next + 1] == '\n';
            next += crLf ? 2 : 1;
        }
        lines.push_back({data.mid(start, end - start), data.mid(end, next - end)});
        start = next;
    }
    return lines;
}

bool IsBlankChar(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QString TrimBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && IsBlankChar(s[b])) ++b;
    while (e > b && IsBlankChar(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// Names and values reach the platform functions as C strings; a NUL ends them there too.
QString UpToNul(const QString& s) {
    const qsizetype nul = s.indexOf(QChar(u'\0'));
    return nul < 0 ? s : s.left(nul);
}

enum class LineKind { Other, Section, Key };

struct Parsed {
    LineKind kind = LineKind::Other;
    QString name;   // section or key name
    QString value;  // key value, blanks and one pair of quotes removed
};

Parsed ParseLine(const QByteArray& raw) {
    Parsed p;
    const QString line = TrimBlanks(FromWindows1252(raw));
    if (line.isEmpty() || line.startsWith(u';')) return p;
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        if (close < 0) return p;
        p.kind = LineKind::Section;
        p.name = TrimBlanks(line.mid(1, close - 1));
        return p;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return p;
    p.kind = LineKind::Key;
    p.name = TrimBlanks(line.left(eq));
    QString value = TrimBlanks(line.mid(eq + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    p.value = value;
    return p;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section and a key sit in the file.
struct Location {
    int section = -1;      // index of the section's header line
    int sectionEnd = -1;   // index of the next header, or the line count
    int key = -1;          // index of the key's line inside the section
};

Location Find(const std::vector<Line>& lines, const QString& section, const QString& key) {
    Location loc;
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        const Parsed p = ParseLine(lines[i].text);
        if (loc.section < 0) {
            if (p.kind == LineKind::Section && SameName(p.name, section)) loc.section = i;
            continue;
        }
        if (p.kind == LineKind::Section) {
            loc.sectionEnd = i;
            return loc;
        }
        if (loc.key < 0 && p.kind == LineKind::Key && SameName(p.name, key)) loc.key = i;
    }
    if (loc.section >= 0) loc.sectionEnd = count;
    return loc;
}

// Whether the code page holds every character of the name: one it lacks would be stored as
// "?", and the name would not read back as itself (each write would add another section).
bool Encodable(const QString& name) { return FromWindows1252(ToWindows1252(name)) == name; }

// Section and key names that the file format can hold and read back as the same name.
bool UsableSection(const QString& s) {
    return !s.contains(u']') && !s.contains(u'\n') && !s.contains(u'\r') && Encodable(s);
}
bool UsableKey(const QString& k) {
    return !k.isEmpty() && !k.contains(u'=') && !k.contains(u'\n') && !k.contains(u'\r') &&
           !k.startsWith(u'[') && !k.startsWith(u';') && Encodable(k);
}

// A file-size limit (ulimit -f) would end the process with SIGXFSZ in the middle of a write.
// Ignored, the write fails instead (EFBIG), and the old file stays, as on a full disk.
void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// Key=Value into the lines: the value replaced in place, or the key added at the end of its
// section, or the section added at the end of the file.
void Store(std::vector<Line>& lines, const QString& sectionName, const QString& keyName,
           const QString& value) {
    // A line break in the value would start a new line in the file (a forged key or section).
    QString valueText = UpToNul(value);
    valueText.replace(u'\r', u' ').replace(u'\n', u' ');

    const Location loc = Find(lines, sectionName, keyName);
    const QByteArray keyLine = ToWindows1252(keyName) + '=' + ToWindows1252(valueText);

    if (loc.key >= 0) {
        // Replace the value in place; the key's own spelling up to "=" stays as it was.
        Line& line = lines[static_cast<std::size_t>(loc.key)];
        line.text = line.text.left(line.text.indexOf('=') + 1) + ToWindows1252(valueText);
    } else if (loc.section >= 0) {
        // After the last non-blank line of the section, so blank lines before the next
        // section stay where they are.
        int last = loc.section;
        for (int i = loc.section + 1; i < loc.sectionEnd; ++i)
            if (!TrimBlanks(FromWindows1252(lines[static_cast<std::size_t>(i)].text)).isEmpty())
                last = i;
        if (lines[static_cast<std::size_t>(last)].eol.isEmpty())
            lines[static_cast<std::size_t>(last)].eol = kCrLf;
        lines.insert(lines.begin() + last + 1, Line{keyLine, kCrLf});
    } else {
        if (!lines.empty() && lines.back().eol.isEmpty()) lines.back().eol = kCrLf;
        lines.push_back({'[' + ToWindows1252(sectionName) + ']', kCrLf});
        lines.push_back({keyLine, kCrLf});
    }
}

}  // namespace

QByteArray ToWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // a character beyond the BMP: one '?'
            out.append('?');
            continue;
        }
        out.append(EncodeChar(c.unicode()));
    }
    return out;
}

QString FromWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0)
            out.append(QChar(kHighTable[b - 0x80]));
        else
            out.append(QChar(static_cast<char16_t>(b)));
    }
    return out;
}

ProfileFileContent ProfileFileContent::FromBytes(const QByteArray& bytes) {
    ProfileFileContent content;
    for (const Line& line : SplitLines(bytes)) {
        Parsed p = ParseLine(line.text);
        if (p.kind == LineKind::Other) continue;
        content.items_.push_back({p.kind == LineKind::Section, p.name.toCaseFolded(), std::move(p.value)});
    }
    return content;
}

std::optional<ProfileFileContent> ProfileFileContent::TryLoad(const QString& path) {
    // Only a plain file: a folder, a device or a pipe is no profile file (a pipe would block).
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return FromBytes(bytes);
}

ProfileFileContent ProfileFileContent::Load(const QString& path) {
    return TryLoad(path).value_or(ProfileFileContent());
}

std::optional<QString> ProfileFileContent::Find(const QString& section, const QString& key) const {
    const QString sectionName = TrimBlanks(UpToNul(section)).toCaseFolded();
    const QString keyName = TrimBlanks(UpToNul(key)).toCaseFolded();
    if (keyName.isEmpty()) return std::nullopt;
    // Only the first section of the name counts, and in it the first key of the name.
    bool inSection = false;
    for (const Item& item : items_) {
        if (item.isSection) {
            if (inSection) break;
            inSection = item.name == sectionName;
        } else if (inSection && item.name == keyName) {
            return item.value;
        }
    }
    return std::nullopt;
}

QString ProfileFileContent::Value(const QString& section, const QString& key,
                                  const QString& defaultValue) const {
    return Find(section, key).value_or(defaultValue);
}

QString ProfileFile::ReadString(const QString& path, const QString& section, const QString& key,
                                const QString& defaultValue) {
    if (TrimBlanks(UpToNul(key)).isEmpty() || path.isEmpty()) return defaultValue;
    return ProfileFileContent::Load(path).Value(section, key, defaultValue);
}

bool ProfileFile::WriteString(const QString& path, const QString& section, const QString& key,
                              const QString& value) {
    return WriteStrings(path, {ProfileEntry{section, key, value}});
}

bool ProfileFile::WriteStrings(const QString& path, const std::vector<ProfileEntry>& entries) {
    if (path.isEmpty()) return false;
    for (const ProfileEntry& entry : entries)
        if (!UsableSection(TrimBlanks(UpToNul(entry.section))) ||
            !UsableKey(TrimBlanks(UpToNul(entry.key))))
            return false;

    QByteArray old;
    const QFileInfo info(path);
    if (info.exists()) {
        // Never rebuild a file we could not read: that would throw away its other keys.
        if (!info.isFile()) return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        old = file.readAll();
        if (file.error() != QFileDevice::NoError) return false;
    }

    std::vector<Line> lines = SplitLines(old);
    for (const ProfileEntry& entry : entries)
        Store(lines, TrimBlanks(UpToNul(entry.section)), TrimBlanks(UpToNul(entry.key)),
              entry.value);

    QByteArray data;
    data.reserve(old.size() + 64 * static_cast<qsizetype>(entries.size()));
    for (const Line& line : lines) data += line.text + line.eol;

    // QSaveFile writes a temporary file beside the target and renames it over the target only
    // when everything was written, so a failure or crash leaves the old file whole.
    // Unbuffered, so that a short write (full disk, size limit) shows in write()'s count;
    // buffered, QSaveFile would drop the rest at commit and still report success.
    IgnoreFileSizeSignal();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        out.commit();
        return false;
    }
    return out.commit();
}

}  // namespace varnex
