#include <QDeadlineTimer>
#include <QSerialPort>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include "platform/profile_file.h"
#include "platform/serial_port.h"

namespace varnex {

bool ParseLineSettings(const QString& text, LineSettings* out) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) return false;
    LineSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0) return false;
    const QString parity = parts[1].trimmed().toLower();
    if (parity.size() != 1 || !QStringLiteral("neoms").contains(parity)) return false;
    s.parity = static_cast<char>(parity[0].unicode());
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8) return false;
    s.stopBits = parts[3].trimmed().toInt(&ok);
    if (!ok || (s.stopBits != 1 && s.stopBits != 2)) return false;
    if (out) *out = s;
    return true;
}

QString PortDeviceName(int port, const QString& iniFilePath) {
    if (port < 1) return QString();
#ifdef Q_OS_WIN
    Q_UNUSED(iniFilePath);
    return QStringLiteral("COM%1").arg(port);
#else
    if (!iniFilePath.isEmpty()) {
        const QString mapped = ProfileFile::ReadString(iniFilePath, QStringLiteral("PORTS"),
                                                       QStringLiteral("COM%1").arg(port));
        if (!mapped.isEmpty()) return mapped;
    }
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

namespace {

QSerialPort::Parity ToQtParity(char p) {
    switch (p) {
        case 'e': return QSerialPort::EvenParity;
        case 'o': return QSerialPort::OddParity;
        case 'm': return QSerialPort::MarkParity;
        case 's': return QSerialPort::SpaceParity;
        default: return QSerialPort::NoParity;
    }
}

// The program polls the port and never runs an event loop while it waits, so every call that
// looks at the buffers first moves pending bytes between the operating system and
// QSerialPort's own buffers.
class QtSerialPort : public SerialPort {
public:
    explicit QtSerialPort(PortNameResolver resolver) : resolver_(std::move(resolver)) {}
    ~QtSerialPort() override { SetPortOpen(false); }

    int CommPort() const override { return commPort_; }
    bool SetCommPort(int port) override {
        if (port_.isOpen() || port < 1 || port > 16) return false;
        commPort_ = port;
        return true;
    }

    QString Settings() const override { return settingsText_; }
    bool SetSettings(const QString& text) override {
        LineSettings parsed;
        if (!ParseLineSettings(text, &parsed)) return false;
        if (port_.isOpen() && !Apply(parsed)) {
            Apply(settings_);
            return false;
        }
        settings_ = parsed;
        settingsText_ = text;
        return true;
    }

    int InputLen() const override { return inputLen_; }
    void SetInputLen(int length) override { inputLen_ = qMax(0, length); }

    bool PortOpen() const override { return port_.isOpen(); }
    bool SetPortOpen(bool open) override {
        if (!open) {
            if (port_.isOpen()) {
                // Hand what is still queued to the driver before the descriptor goes.
                Flush(200);
                port_.close();
            }
            return true;
        }
        if (port_.isOpen()) return false;
        const QString device = resolver_ ? resolver_(commPort_) : QString();
        if (device.isEmpty()) return false;
        port_.setPortName(device);
        if (!port_.open(QIODevice::ReadWrite)) return false;
        if (!Apply(settings_)) {
            port_.close();
            return false;
        }
        port_.clear();  // a fresh opening starts with empty buffers
        port_.clearError();
        return true;
    }

    void Output(const QByteArray& data) override {
        if (!port_.isOpen() || data.isEmpty()) return;
        port_.write(data);
        port_.flush();  // writes what the driver takes now, without blocking
    }

    QByteArray Input() override {
        if (!port_.isOpen()) return QByteArray();
        Pull();
        return inputLen_ > 0 ? port_.read(inputLen_) : port_.readAll();
    }

    int InBufferCount() override {
        if (!port_.isOpen()) return 0;
        Pull();
        return static_cast<int>(port_.bytesAvailable());
    }

    int OutBufferCount() override {
        if (!port_.isOpen()) return 0;
        if (port_.bytesToWrite() > 0) Flush(10);
        return static_cast<int>(port_.bytesToWrite());
    }

    bool WaitForInput(int milliseconds) override {
        if (!port_.isOpen()) return false;
        Pull();
        if (port_.bytesAvailable() > 0) return true;
        QDeadlineTimer deadline(qMax(0, milliseconds));
        while (!deadline.hasExpired()) {
            const bool got = port_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            port_.clearError();
            if (port_.bytesAvailable() > 0) return true;
            if (!got) break;  // time-out, or a fault of the line: stop waiting either way
        }
        return port_.bytesAvailable() > 0;
    }

private:
    bool Apply(const LineSettings& s) {
        if (!port_.setBaudRate(s.baud) ||
            !port_.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) ||
            !port_.setFlowControl(QSerialPort::NoFlowControl))
            return false;
        // A pseudo-terminal (the device simulator, a socat link) has no UART: Linux keeps it at
        // 8 data bits without parity and refuses anything else. Bytes pass whatever the frame,
        // so there the frame is taken as given; a real port must take it.
        const bool pty = IsPseudoTerminal(port_.handle());
        const bool dataOk = port_.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
        const bool parityOk = port_.setParity(ToQtParity(s.parity));
        port_.clearError();
        return pty || (dataOk && parityOk);
    }

    static bool IsPseudoTerminal(int fd) {
#ifdef Q_OS_LINUX
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
        const unsigned int m = major(st.st_rdev);
        return m >= 136 && m <= 143;  // Unix98 pty slaves
#else
        Q_UNUSED(fd);
        return false;
#endif
    }

    // Moves whatever the driver has received into QSerialPort's buffer, without waiting.
    void Pull() {
        // Each successful round reads everything the driver holds; a few rounds catch bytes
        // that arrive meanwhile without ever looping for long.
        for (int i = 0; i < 4 && port_.waitForReadyRead(0); ++i) {
        }
        port_.clearError();  // the final poll reports a time-out; that is no fault here
    }

    void Flush(int milliseconds) {
        port_.flush();
        QDeadlineTimer deadline(milliseconds);
        while (port_.bytesToWrite() > 0 && !deadline.hasExpired()) {
            if (!port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
        }
        port_.clearError();
    }

    PortNameResolver resolver_;
    QSerialPort port_;
    int commPort_ = 1;
    LineSettings settings_;
    QString settingsText_ = QStringLiteral("9600,n,8,1");
    int inputLen_ = 0;
};

}  // namespace

std::unique_ptr<SerialPort> MakeQtSerialPort(PortNameResolver resolver) {
    return std::make_unique<QtSerialPort>(std::move(resolver));
}

}  // namespace varnex
