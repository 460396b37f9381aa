// Configuration-file bytes through everything that reads the file: the main window's start-up
// (port, baud rate, frame format, the first-start defaults), the COM port mapping of [PORTS],
// the calibration unlock word of [KALIBRIERUNG] and the battery monitor's settings, read when
// it opens and stored when it closes. Nothing may crash or hang; a file that holds a port
// setting is not written at start-up; the defaults replace no other key; the battery monitor
// stores back what it read.
//
// Input: the configuration file's bytes.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

#include "app/frm_mod_bus.h"
#include "config/ini.h"
#include "fuzz_link.h"
#include "fuzz_support.h"
#include "monitor/device_commands.h"
#include "monitor/frm_bat_monitor.h"
#include "platform/serial_port.h"
#include "support/fake_main_window.h"
#include "support/fake_serial_port.h"

namespace {

using varnex::IniValue;
using varnex::ProfileFileContent;
using varnex::fuzz::Check;

const QString kRs485 = QStringLiteral("RS485");
const QString kBattery = QString::fromLatin1(varnex::BatterySection);
const char* const kBatteryKeys[] = {"U_MODUL", "ON_ROFF", "ROFF_VAL", "ANZ_MODULE", "MODUL_BER"};

struct Key {
    QString section;
    QString key;
};

// Keys to compare before and after: those of the program, and whatever looks like a key in
// the file, under the section it seems to stand in (too many or too few does no harm).
std::vector<Key> Probes(const QByteArray& bytes) {
    std::vector<Key> probes;
    for (const char* key : {"COM", "BAUD", "FRAME"}) probes.push_back({kRs485, key});
    for (const char* key : kBatteryKeys) probes.push_back({kBattery, key});
    for (int n = 1; n <= 16; ++n) probes.push_back({"PORTS", QStringLiteral("COM%1").arg(n)});
    probes.push_back({QString::fromLatin1(varnex::CalibrationUnlockSection),
                      QString::fromLatin1(varnex::CalibrationUnlockKey)});
    QString section;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const QString& raw : varnex::FromWindows1252(bytes).split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.contains(u']'))
            section = line.mid(1, line.indexOf(u']') - 1);
        else if (line.contains(u'='))
            probes.push_back({section, line.left(line.indexOf(u'='))});
        if (probes.size() > 300) break;
    }
    return probes;
}

// A name as a lookup sees it: up to a NUL (names are C strings there), blanks around it gone.
QString LookupName(const QString& name) {
    const qsizetype nul = name.indexOf(QChar(u'\0'));
    return (nul < 0 ? name : name.left(nul)).trimmed();
}

bool IsDefaultKey(const Key& k) {
    const QString section = LookupName(k.section);
    const QString key = LookupName(k.key);
    const auto same = [](const QString& a, const char* b) {
        return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    if (same(section, "RS485"))
        for (const char* name : {"COM", "BAUD", "FRAME"})
            if (same(key, name)) return true;
    if (same(section, varnex::BatterySection))
        for (const char* name : kBatteryKeys)
            if (same(key, name)) return true;
    return false;
}

QByteArray Load(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The configuration folder of this process: a home of its own, never the user's.
QString ConfigFile() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/varnex-fuzz-XXXXXX"));
    static const QString path = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        varnex::fuzz::EnsureApplication();
        return varnex::IniFilePathFor(varnex::IniGetCommonAppDataPath());
    }();
    return path;
}

void OpenAndCloseTheBatteryMonitor(const QString& iniFilePath) {
    varnex::test::FakeSerialPort port;
    varnex::test::WindowFixture fx(port);
    fx.state().IniFilePath = iniFilePath;
    fx.state().DeviceTypeCode = 9;
    const ProfileFileContent before = ProfileFileContent::Load(iniFilePath);

    varnex::frmBatMonitor* window = varnex::OpenChildForm<varnex::frmBatMonitor>(fx.ctx);
    Check(window != nullptr);
    const int offset = static_cast<int>(window->chkRoffset->checkState());
    Check(offset >= 0 && offset <= 2);
    window->CloseForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const ProfileFileContent after = ProfileFileContent::Load(iniFilePath);
    for (const char* key : kBatteryKeys) {
        const QString was = IniValue(before, key, kBattery);
        const QString now = IniValue(after, key, kBattery);
        if (QLatin1String(key) == QLatin1String("ON_ROFF")) {
            Check(now == QLatin1String("0") || now == QLatin1String("1") ||
                  now == QLatin1String("2"));
            continue;
        }
        // A text stored back as shown; one pair of quotes around a stored value is not part
        // of it, so a quoted text loses them on the way (as profile files do).
        const bool quoted = was.size() >= 2 && (was.front() == u'"' || was.front() == u'\'') &&
                            was.back() == was.front();
        if (!quoted) Check(now == was);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = ConfigFile();
    const QByteArray old = varnex::fuzz::Bytes(data, size);
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(old) == old.size());
    }
    const ProfileFileContent before = ProfileFileContent::FromBytes(old);
    const QString com = IniValue(before, "COM", kRs485);

    varnex::AppState state;
    varnex::test::FakeSerialPort port;
    {
        varnex::test::MsgBoxRecorder boxes;
        varnex::frmModBus window(state, port);
        Check(boxes.boxes().isEmpty());
        Check(!port.open && port.openCount == 0);
    }
    Check(state.IniFilePath == path);

    const QByteArray now = Load(path);
    const ProfileFileContent after = ProfileFileContent::FromBytes(now);
    if (!com.isEmpty()) {
        Check(now == old);  // the user's settings stay as they were
    } else {
        Check(IniValue(after, "COM", kRs485) == QLatin1String("0"));
        for (const Key& k : Probes(old))
            if (!IsDefaultKey(k))
                Check(after.Value(k.section, k.key, "<none>") ==
                      before.Value(k.section, k.key, "<none>"));
    }
    Check(state.FrameFormat == IniValue(after, "FRAME", kRs485));
    // A plain port number is the port.
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9]{1,4}$"));
    const QString comNow = IniValue(after, "COM", kRs485);
    if (plainNumber.match(comNow).hasMatch()) Check(state.ComPort == comNow.toInt());

    for (int n = 1; n <= 16; ++n) {
        const QString mapped = after.Value("PORTS", QStringLiteral("COM%1").arg(n));
        const QString device = varnex::PortDeviceName(n, state.IniFilePath);
        Check(device == (mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : mapped));
    }
    Check(varnex::CalibrationUnlockWord(state).size() == 2);

    {
        varnex::test::MsgBoxRecorder boxes;
        OpenAndCloseTheBatteryMonitor(path);
    }
    return 0;
}
