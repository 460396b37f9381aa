// The parameter window's load button as a whole: the chosen file (or a folder, a missing file,
// a cancel) through the reader and the name check against the connected device's identity.
// Nothing may crash; exactly one message follows, the one the case calls for (none after a
// cancel or for a device without a key set); controls change only with the success message,
// then every control of the key set; the file stays as it was.
//
// Input: the device type code, a flags byte (bits 0-1: 0 a file, 1 a missing file, 2 a folder,
// 3 cancel; bit 2: German; bit 3: the identity is the file's own NAME), the identity as a
// length byte and that many bytes (Windows-1252), then the file's bytes.

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "common/app_state.h"
#include "common/device_types.h"
#include "config/ini.h"
#include "fuzz_support.h"
#include "parameters/parameter_catalogue.h"
#include "paramfile/parameter_file.h"
#include "support/msgbox_recorder.h"
#include "support/plain_control_state.h"

namespace {

using varnex::fuzz::Check;

enum class Choice { File, Missing, Folder, Cancel };

// Controls as a read might have left them, so a load that changes them shows.
varnex::test::PlainControlState Before() {
    varnex::test::PlainControlState controls;
    controls.checks = {{"chkMemory", 1}, {"chkUnterspg", 1}, {"chkUeberSpg", 1}};
    controls.options = {{"optBaud9600", true}, {"optEven", true}};
    controls.texts = {{"txtAdresse", "5"}, {"txtTein", "1"}};
    controls.sets.clear();
    controls.clicks.clear();
    return controls;
}

bool Starts(const QString& text, const char* start) {
    return text.startsWith(QString::fromUtf8(start));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varnex-fuzz-XXXXXX"));
    static const QString file = dir.filePath(QStringLiteral("geraet.GPM"));
    static const QString missing = dir.filePath(QStringLiteral("fehlt.GPM"));
    static const QString folder = [] {
        const QString path = dir.filePath(QStringLiteral("ordner.GPM"));
        QDir().mkpath(path);
        return path;
    }();
    if (size < 3) return 0;

    const QByteArray input = varnex::fuzz::Bytes(data, size);
    const auto code = static_cast<quint8>(static_cast<quint8>(input[0]) % 12);  // 0 .. 11
    const int flags = static_cast<quint8>(input[1]);
    const auto choice = static_cast<Choice>(flags & 3);
    const int idLength = static_cast<quint8>(input[2]);
    const QByteArray identity = input.mid(3, idLength);
    const QByteArray bytes = input.mid(3 + identity.size());

    QLocale::setDefault((flags & 4) ? QLocale(QLocale::German, QLocale::Germany)
                                    : QLocale(QLocale::English, QLocale::UnitedStates));
    {
        QFile out(file);
        Check(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(out.write(bytes) == bytes.size());
    }
    const varnex::ProfileFileContent content = varnex::ProfileFileContent::FromBytes(bytes);
    const QString name = varnex::IniValue(content, "NAME", "SENTROVA");

    varnex::AppState state;
    state.DeviceTypeCode = code;
    state.DeviceTypeString = (flags & 8) ? name : varnex::FromWindows1252(identity);

    QString path;
    switch (choice) {
        case Choice::File: path = file; break;
        case Choice::Missing: path = missing; break;
        case Choice::Folder: path = folder; break;
        case Choice::Cancel: break;
    }
    const varnex::FileChooser chooser = [&](const QString&, const QString& preset, const QString&) {
        return path.isEmpty() ? preset : path;
    };

    varnex::test::MsgBoxRecorder boxes;
    varnex::test::PlainControlState controls = Before();
    const varnex::ParameterFileKeys keys = varnex::ParameterFileKeysFor(varnex::DeviceTypeOf(code));
    varnex::LoadParameterFile(state, controls, keys, chooser);

    QFile back(file);
    Check(back.open(QIODevice::ReadOnly) && back.readAll() == bytes);
    Check(!QFile::exists(missing));

    const QList<varnex::test::RecordedBox>& shown = boxes.boxes();
    const varnex::DeviceType* type = varnex::FindDeviceType(code);
    // What the reader finds as the file's NAME: a missing file holds none.
    const QString fileName = choice == Choice::Missing ? QString() : name;
    const bool nameMatches = choice != Choice::Folder && fileName == state.DeviceTypeString;
    if (choice == Choice::Cancel || (nameMatches && type && !type->parameterFile)) {
        Check(shown.isEmpty() && controls.sets.empty());
        return 0;
    }
    Check(shown.size() == 1);
    const QString text = shown.front().text;
    const bool success = Starts(text, "Geräte-Parameter für ");
    Check(success ? shown.front().style == 64 && shown.front().title == QLatin1String("Hinweis")
                  : shown.front().style == 16 && shown.front().title == QLatin1String("Fehler"));
    if (!success) Check(controls.sets.empty() && controls.SameStates(Before()));

    if (choice == Choice::Folder) {
        Check(text == QStringLiteral("Parameter-Datei (%1) kann nicht gelesen werden").arg(folder));
        return 0;
    }
    if (!nameMatches) {
        Check(Starts(text, "Parameter-Datei (") && text.contains(QStringLiteral(") ist nicht für")));
        return 0;
    }
    if (!type) {
        Check(text == QLatin1String("Parameter konnten nicht eingelesen werden"));
        return 0;
    }
    if (success) {
        Check(text == QStringLiteral("Geräte-Parameter für %1 aus Parameter-Datei eingelesen.")
                          .arg(QString::fromLatin1(type->model)));
        Check(choice == Choice::File && controls.sets.size() == keys.size());
    } else {
        Check(Starts(text, "Parameter konnten nicht eingelesen werden: "));
    }
    return 0;
}
