#include "sim/pty_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "sim/free_pty.h"
#include "sim/sim_options.h"

namespace varnex::sim {

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

int BaudOf(speed_t speed) {
    switch (speed) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

PtyServer::PtyServer(Device& device, const PtyServerOptions& options)
    : device_(device), options_(options), line_(device) {
    line_.SetInstant(options.instant);
    stdinOpen_ = !options.ignoreStdin;
}

PtyServer::~PtyServer() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

bool PtyServer::Open(QString* error) {
    if (!OpenUnlockedPty(&master_, &slave_, &slavePath_)) {
        *error = QStringLiteral("openpty failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Signals are taken from here on, before anyone learns the path and might send one.
    if (::pipe(g_signalPipe) != 0) {
        *error = QStringLiteral("pipe failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    SetNonBlocking(g_signalPipe[0]);
    SetNonBlocking(g_signalPipe[1]);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // Raw from the start: no echo or line editing before the program sets its own settings.
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    SetNonBlocking(master_);
    if (!options_.logFile.isEmpty()) {
        logFile_.setFileName(options_.logFile);
        if (!logFile_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            *error = QStringLiteral("cannot write the log file %1").arg(options_.logFile);
            return false;
        }
    }
    return true;
}

Line PtyServer::HostLine(int masterFd, const Line& device) {
    Line host = device;
    termios tio{};
    if (::tcgetattr(masterFd, &tio) != 0) return host;
    host.baud = BaudOf(::cfgetospeed(&tio));
    host.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    const int size = static_cast<int>(tio.c_cflag & CSIZE);
    const bool parityVisible = (tio.c_cflag & PARENB) != 0;
    if (parityVisible) {
        host.parity = (tio.c_cflag & CMSPAR) ? ((tio.c_cflag & PARODD) ? 'm' : 's') : ((tio.c_cflag & PARODD) ? 'o' : 'e');
    } else if (tio.c_cflag & PARODD) {
        // The Linux pty driver clears PARENB but leaves PARODD: odd parity is still visible.
        host.parity = 'o';
    } else if (device.parity == 'o') {
        host.parity = 'e';  // even or none, in either case not what the device uses
    }
    if (parityVisible || size != CS8) host.dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    return host;
}

void PtyServer::ReadMaster() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            const Line host = HostLine(master_, device_.CurrentLine());
            line_.HostSend(QByteArray(buffer, static_cast<int>(n)), WireLine::Clock::now(), host);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN: all read. EIO: no slave open (cannot happen while we hold one); either way
        // there is nothing more now.
        return;
    }
}

void PtyServer::WriteDue() {
    const auto now = WireLine::Clock::now();
    line_.Run(now);
    const QByteArray due = line_.TakeArrived(now, HostLine(master_, device_.CurrentLine()));
    qsizetype done = 0;
    while (done < due.size()) {
        const ssize_t n = ::write(master_, due.constData() + done, static_cast<size_t>(due.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // the slave's input queue is full: the rest is lost, as in an overrun
        }
    }
}

void PtyServer::LogNewRequests() {
    const QList<Request>& log = device_.Log();
    for (; logged_ < log.size(); ++logged_) {
        if (options_.quiet && !logFile_.isOpen()) continue;
        const QByteArray text = log[logged_].ToString().toUtf8() + '\n';
        if (logFile_.isOpen()) {
            logFile_.write(text);
            logFile_.flush();
        } else {
            std::fputs(text.constData(), stderr);
            std::fflush(stderr);
        }
    }
    // Written out: the simulator may run for hours, so the log is not kept in memory too.
    device_.ClearLog();
    logged_ = 0;
}

void PtyServer::ReadStdin() {
    char buffer[1024];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        stdinOpen_ = false;
        quit_ = true;
        return;
    }
    stdinBuffer_.append(buffer, static_cast<int>(n));
    int nl;
    while ((nl = stdinBuffer_.indexOf('\n')) >= 0) {
        const QString command = QString::fromUtf8(stdinBuffer_.left(nl)).trimmed();
        stdinBuffer_.remove(0, nl + 1);
        if (command.isEmpty()) continue;
        if (command == QLatin1String("quit")) {
            quit_ = true;
            return;
        }
        QString reply;
        ApplySimCommand(device_, command, &reply);
        std::fprintf(stderr, "varnex-sim: %s\n", reply.toUtf8().constData());
        std::fflush(stderr);
    }
}

int PtyServer::Run() {
    while (!quit_) {
        pollfd fds[3] = {};
        fds[0] = {master_, POLLIN, 0};
        fds[1] = {g_signalPipe[0], POLLIN, 0};
        fds[2] = {stdinOpen_ ? STDIN_FILENO : -1, POLLIN, 0};

        // Wake for the next due reply character or request end, at most every 200 ms.
        const auto now = WireLine::Clock::now();
        auto wake = now + std::chrono::milliseconds(200);
        if (const auto next = line_.NextEvent(); next && *next < wake) wake = std::max(*next, now);
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now);
        timespec timeout{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
        const int ready = ::ppoll(fds, 3, &timeout, nullptr);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) break;  // a signal: end cleanly
        if (fds[0].revents & POLLIN) ReadMaster();
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No program on the other side and nothing to read: do not spin on the hang-up.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadStdin();
        WriteDue();
        LogNewRequests();
    }
    LogNewRequests();
    return 0;
}

}  // namespace varnex::sim
