#include <QDeadlineTimer>
#include <QSerialPort>
#include <QStringList>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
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

LinkClock::Micros LineMicros(const LineSettings& line, qint64 characters) {
    const qint64 bits = 1 + line.dataBits + (line.parity == 'n' ? 0 : 1) + line.stopBits;
    const qint64 baud = qMax(1, line.baud);
    return (characters * bits * 1000000 + baud - 1) / baud;
}

LinkClock::Micros LineMicros(const QString& settings, qint64 characters) {
    LineSettings line;
    if (!ParseLineSettings(settings, &line)) line = LineSettings{9600, 'e', 8, 1};
    return LineMicros(line, characters);
}

bool SerialPort::WaitForInputMicros(LinkClock::Micros micros) {
    LinkClock& clock = Clock();
    const LinkClock::Micros until = clock.Now() + qMax<LinkClock::Micros>(0, micros);
    const LinkClock::Micros whole = micros / 1000;
    if (whole > 0 && WaitForInput(static_cast<int>(qMin<LinkClock::Micros>(whole, std::numeric_limits<int>::max()))))
        return true;
    // The rest of a millisecond. A port that returned early without data (closed, broken) is
    // left to its caller.
    const LinkClock::Micros left = until - clock.Now();
    if (left > 0 && left < 1000) clock.SleepUntil(until);
    return InBufferCount() > 0;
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

// The program polls the port, so every call that looks at the buffers first moves pending
// bytes between the operating system and QSerialPort's own buffers. While the program waits in
// its event pump, QSerialPort's read notifier wakes it when input arrives.
//
// A line that goes away (a USB adapter pulled out, the far end of a pseudo-terminal closed)
// shows as read or write errors on every call and a notifier that fires without end; the port
// then closes itself, so the link stops at once and the next open reports the missing port.
class QtSerialPort : public SerialPort {
public:
    explicit QtSerialPort(PortNameResolver resolver) : resolver_(std::move(resolver)) {
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                         [this](QSerialPort::SerialPortError error) {
                             if (!IsLineLost(error) || lost_) return;
                             lost_ = true;
                             // Not closed inside QSerialPort's own handler: at the next pump, or
                             // at the next call of ours, whichever comes first.
                             QTimer::singleShot(0, &port_, [this] { CloseIfLost(); });
                         });
    }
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

    bool PortOpen() const override { return port_.isOpen() && !lost_; }
    bool SetPortOpen(bool open) override {
        CloseIfLost();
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
        if (!Usable() || data.isEmpty()) return;
        port_.write(data);
        port_.flush();  // writes what the driver takes now, without blocking
        CloseIfLost();
    }

    QByteArray Input() override {
        if (!Usable()) return QByteArray();
        Pull();
        // What arrived before the line went is still handed out.
        return inputLen_ > 0 ? port_.read(inputLen_) : port_.readAll();
    }

    int InBufferCount() override {
        if (!Usable()) return 0;
        Pull();
        return static_cast<int>(port_.bytesAvailable());
    }

    // Bytes not yet sent: those QSerialPort still holds and, where the system tells, those in
    // the driver's own buffer.
    int OutBufferCount() override {
        if (!Usable()) return 0;
        if (port_.bytesToWrite() > 0) Flush(10);
        if (!Usable()) return 0;
        return static_cast<int>(port_.bytesToWrite()) + DriverOutputCount();
    }

    bool WaitForInput(int milliseconds) override {
        if (!Usable()) return false;
        Pull();
        if (port_.bytesAvailable() > 0) return true;
        QDeadlineTimer deadline(qMax(0, milliseconds));
        while (!deadline.hasExpired() && Usable()) {
            const bool got = port_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            if (port_.bytesAvailable() > 0) return true;
            if (!got) break;  // time-out, or a fault of the line: stop waiting either way
        }
        CloseIfLost();
        ClearTimeOut();
        return port_.bytesAvailable() > 0;
    }

    bool WaitForInputMicros(LinkClock::Micros micros) override {
#ifdef Q_OS_LINUX
        if (!Usable()) return false;
        Pull();
        if (port_.bytesAvailable() > 0) return true;
        if (micros > 0) {
            // The descriptor itself, so the wait ends to the microsecond; what arrives is then
            // taken into QSerialPort's buffer as every other look at the port does.
            pollfd fd{port_.handle(), POLLIN, 0};
            const timespec timeout{static_cast<time_t>(micros / 1000000),
                                   static_cast<long>(micros % 1000000) * 1000};
            if (::ppoll(&fd, 1, &timeout, nullptr) > 0) Pull();
        }
        CloseIfLost();
        if (!port_.isOpen()) return false;
        ClearTimeOut();
        return port_.bytesAvailable() > 0;
#else
        return SerialPort::WaitForInputMicros(micros);
#endif
    }

private:
    static bool IsLineLost(QSerialPort::SerialPortError error) {
        return error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
               error == QSerialPort::ResourceError;
    }

    // Open and its line still there; closes a lost port first.
    bool Usable() {
        CloseIfLost();
        return port_.isOpen();
    }

    void CloseIfLost() {
        if (!lost_) return;
        lost_ = false;
        if (port_.isOpen()) port_.close();  // nothing more goes out on a lost line
    }

    int DriverOutputCount() const {
#ifdef Q_OS_LINUX
        int queued = 0;
        if (port_.handle() >= 0 && ::ioctl(port_.handle(), TIOCOUTQ, &queued) == 0 && queued > 0)
            return queued;
#endif
        return 0;
    }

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
        for (int i = 0; i < 4 && LineHasNews() && port_.waitForReadyRead(0); ++i) {
        }
        CloseIfLost();
        ClearTimeOut();
    }

    // Whether QSerialPort has anything to do: input or a fault on the descriptor, or bytes of
    // its own still to write. It reports a look at a quiet line as a time-out error (a
    // translated text and a signal, and as much again to clear it), and the program looks at
    // the line for every byte that comes in.
    bool LineHasNews() const {
#ifdef Q_OS_LINUX
        if (port_.bytesToWrite() > 0) return true;
        pollfd fd{port_.handle(), POLLIN, 0};
        return ::poll(&fd, 1, 0) != 0;  // input, a hang-up or error, or a failed poll
#else
        return true;
#endif
    }

    // A time-out of a wait is no fault of the line.
    void ClearTimeOut() {
        if (port_.error() != QSerialPort::NoError) port_.clearError();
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
    bool lost_ = false;
};

}  // namespace

std::unique_ptr<SerialPort> MakeQtSerialPort(PortNameResolver resolver) {
    return std::make_unique<QtSerialPort>(std::move(resolver));
}

}  // namespace varnex
