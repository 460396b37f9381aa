// Profile-file bytes through a read, a write of one key and a read back: whatever the file
// holds, the written value reads back (as it does from a file that held nothing else), every
// other key keeps its value, and a refused write leaves the file as it was.
//
// Input: three length-prefixed texts (section, key, value; one byte a character in the
// file's code page), then the file's bytes.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/profile_file.h"

namespace {

using varnex::FromWindows1252;
using varnex::ProfileFile;
using varnex::ProfileFileContent;

using varnex::fuzz::Check;

QByteArray Take(const QByteArray& data, qsizetype& at) {
    if (at >= data.size()) return {};
    const int length = static_cast<quint8>(data[at++]);
    const QByteArray piece = data.mid(at, length);
    at += piece.size();
    return piece;
}

void Store(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(file.write(bytes) == bytes.size());
}

QByteArray Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Names to look up before and after: whatever looks like a section or a key in the file, in
// its spelling and in other letter cases. Too many or too few does no harm: each is only
// compared with itself.
std::vector<std::pair<QString, QString>> Probes(const QByteArray& bytes, const QString& section,
                                                const QString& key) {
    std::vector<std::pair<QString, QString>> probes{{section, key}, {section.toUpper(), key.toLower()}};
    QString current;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const QString& raw : FromWindows1252(bytes).split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.contains(u']')) {
            current = line.mid(1, line.indexOf(u']') - 1);
            probes.push_back({current, key});
        } else if (line.contains(u'=')) {
            const QString name = line.left(line.indexOf(u'='));
            probes.push_back({current, name});
            probes.push_back({section, name});
            probes.push_back({current.toUpper(), name.toLower()});
        }
        if (probes.size() > 200) break;
    }
    return probes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varnex-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    static const QString alone = dir.filePath(QStringLiteral("alone.ini"));
    static const QString marker = dir.filePath(QStringLiteral("marker.ini"));

    const QByteArray input = varnex::fuzz::Bytes(data, size);
    qsizetype at = 0;
    const QString section = FromWindows1252(Take(input, at));
    const QString key = FromWindows1252(Take(input, at));
    const QString value = FromWindows1252(Take(input, at));
    const QByteArray old = input.mid(at);

    Store(path, old);
    const ProfileFileContent before = ProfileFileContent::FromBytes(old);
    Check(ProfileFileContent::Load(path).Value(section, key) == before.Value(section, key));

    const bool written = ProfileFile::WriteString(path, section, key, value);
    const QByteArray now = Load(path);
    if (!written) {
        Check(now == old);
        return 0;
    }
    const ProfileFileContent after = ProfileFileContent::FromBytes(now);

    // The value reads back as it does from a file that held nothing else.
    QFile::remove(alone);
    Check(ProfileFile::WriteString(alone, section, key, value));
    const QString readBack = ProfileFile::ReadString(alone, section, key);
    Check(after.Value(section, key) == readBack);
    Check(ProfileFile::ReadString(path, section, key) == readBack);

    // Every other key keeps its value. Which probes name the written key the program decides
    // by its name rules alone: a file with only that key marked tells.
    QFile::remove(marker);
    Check(ProfileFile::WriteString(marker, section, key, QStringLiteral("MARK")));
    const ProfileFileContent marked = ProfileFileContent::Load(marker);
    for (const auto& [probeSection, probeKey] : Probes(old, section, key)) {
        if (marked.Value(probeSection, probeKey) == QLatin1String("MARK")) {
            Check(after.Value(probeSection, probeKey) == readBack);
        } else {
            Check(after.Value(probeSection, probeKey) == before.Value(probeSection, probeKey));
        }
    }

    // Writing the same again changes nothing.
    Check(ProfileFile::WriteString(path, section, key, value));
    Check(Load(path) == now);
    return 0;
}
