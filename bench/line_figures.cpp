// How the link layers behave on a real serial backend against a device that misbehaves: the
// simulator on a pseudo-terminal (line timing of its baud rate) and a pseudo-terminal whose far
// side goes away. Prints one line per figure: wall time, CPU time, results.
//
//   build/bench/bench_line_figures        (needs build/tests/sim/varnex-sim, or VARNEX_SIM)

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <pty.h>
#include <unistd.h>

#include "link/modbus_link.h"
#include "link/qvx_link.h"
#include "platform/serial_port.h"
#include "sim/sim_process.h"
#include "support/link_fixture.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

Cost Measure(const std::function<void()>& run) {
    QElapsedTimer wall;
    const double cpu = CpuMs();
    wall.start();
    run();
    return Cost{wall.nsecsElapsed() / 1e6, CpuMs() - cpu};
}

// A device on the simulator's pseudo-terminal behind COM1, opened through the real backend.
struct SimLine {
    explicit SimLine(const QStringList& arguments, qint32 baud, const char* frame) {
        if (!sim.Start(arguments + QStringList{QStringLiteral("--quiet")})) {
            std::fprintf(stderr, "varnex-sim: %s\n", qPrintable(sim.Error()));
            std::exit(1);
        }
        const QString path = sim.PtyPath();
        port = MakeQtSerialPort([path](int) { return path; });
        fx = std::make_unique<test::LinkFixture>(*port);
        fx->state.ComPort = 1;
        fx->state.BaudRate = baud;
        fx->state.FrameFormat = QString::fromLatin1(frame);
        fx->state.DeviceAddress = 5;
        fx->state.QvxAddressPrefix = QStringLiteral(":;005");
        MbLinkOpenPort(fx->link);
    }
    ~SimLine() { MbLinkClosePort(fx->link); }
    LinkContext& link() { return fx->link; }

    sim::SimProcess sim;
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<test::LinkFixture> fx;
};

bool IsResult(const QByteArray& reply) {
    return reply == MbResultCrcTimeout || reply.startsWith(MbResultExceptionPrefix);
}

void StrayByte() {
    SimLine line({"--baud", "9600", "--parity", "e"}, 9600, ",e,8,1");
    const int rounds = 20;
    int failedAfter = 0;
    for (int round = 0; round < rounds; ++round) {
        line.sim.Command(QStringLiteral("fault trailing,byte=11,times=1"));
        MbLinkReadHoldingRegisters(line.link(), 5, 1000, 2);  // the good reply with a stray byte
        for (int i = 0; i < 6; ++i)
            if (IsResult(MbLinkReadHoldingRegisters(line.link(), 5, 1000, 2))) ++failedAfter;
    }
    std::printf("7  stray byte 1 char after a good reply, 9600 8E1: %d of %d following reads "
                "failed (6 per stray byte)\n",
                failedAfter, rounds * 6);
}

// A pseudo-terminal whose far side closes while the port is open: an adapter pulled out.
void VanishedDevice(bool qvx) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    ::close(slave);
    const QString path = QString::fromLatin1(name);
    std::unique_ptr<SerialPort> port = MakeQtSerialPort([path](int) { return path; });
    test::LinkFixture fx(*port);
    test::MsgBoxRecorder boxes;
    fx.state.ComPort = 1;
    fx.state.BaudRate = 9600;
    fx.state.FrameFormat = QString::fromLatin1(qvx ? ",e,7,1" : ",e,8,1");
    fx.state.QvxAddressPrefix = QStringLiteral(":;005");
    MbLinkOpenPort(fx.link);
    ::close(master);

    QByteArray result;
    const Cost c = Measure([&] {
        result = qvx ? QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")).toLatin1()
                     : MbLinkReadHoldingRegisters(fx.link, 5, 1000, 2);
    });
    std::printf("8  vanished device, %s: %s after %.0f ms, CPU %.1f ms (%.1f %% of a core); "
                "port reports %s\n",
                qvx ? "QVX command" : "Modbus read", result.constData(), c.wallMs, c.cpuMs,
                100 * c.cpuMs / qMax(1.0, c.wallMs), port->PortOpen() ? "open" : "closed");
    MbLinkClosePort(fx.link);
    MbLinkOpenPort(fx.link);
    std::printf("8  vanished device, next open: %s\n",
                boxes.boxes().isEmpty() ? "no message" : qPrintable(boxes.boxes().last().text));
    MbLinkClosePort(fx.link);
}

void TimeoutStart() {
    {
        SimLine line({"--baud", "1200", "--parity", "e", "--fault", "noreply"}, 1200, ",e,8,1");
        const QByteArray data(20, '\0');
        const Cost c = Measure([&] { MbLinkWriteMultipleRegisters(line.link(), 5, 3001, 10, 20, data); });
        const double lineMs = 29 * 11 * 1000.0 / 1200;
        std::printf("9  10-register write at 1200 8E1, no reply: exchange %.0f ms, request line time "
                    "%.0f ms, reply wait after the request left %.0f ms\n",
                    c.wallMs, lineMs, c.wallMs - lineMs);
    }
    {
        SimLine line({"--protocol", "qvx", "--fault", "noreply"}, 9600, ",e,7,1");
        const Cost c = Measure([&] { QvxLinkSendCommand(line.link(), QStringLiteral(":IDNM?")); });
        const double lineMs = 17 * 10 * 1000.0 / 9600;
        std::printf("9  17-character QVX request at 9600 7E1, no reply: exchange %.0f ms (5 ms pause), "
                    "request line time %.0f ms, reply wait after the request left %.0f ms\n",
                    c.wallMs, lineMs, c.wallMs - 5 - lineMs);
    }
}

void ExceptionReply() {
    SimLine line({"--baud", "9600", "--parity", "e"}, 9600, ",e,8,1");
    QByteArray good;
    const Cost normal = Measure([&] { good = MbLinkReadHoldingRegisters(line.link(), 5, 1000, 2); });
    line.sim.Command(QStringLiteral("fault exception,code=2,times=1"));
    QByteArray result;
    const Cost c = Measure([&] { result = MbLinkReadHoldingRegisters(line.link(), 5, 1000, 2); });
    std::printf("10 exception reply to a 2-register read at 9600 8E1: %s after %.0f ms (a normal "
                "reply: %.0f ms)\n",
                result.constData(), c.wallMs, normal.wallMs);
}

void QvxSilentDevice() {
    SimLine line({"--protocol", "qvx", "--fault", "noreply"}, 9600, ",e,7,1");
    const int exchanges = 10;
    const Cost c = Measure([&] {
        for (int i = 0; i < exchanges; ++i) QvxLinkSendCommand(line.link(), QStringLiteral(":IDNM?"));
    });
    std::printf("11 QVX, silent device, %d exchanges: %.0f ms, CPU %.1f ms (%.1f %% of a core)\n",
                exchanges, c.wallMs, c.cpuMs, 100 * c.cpuMs / c.wallMs);
    line.sim.Command(QStringLiteral("nofaults"));
    QString reply;
    const Cost ok = Measure([&] { reply = QvxLinkSendCommand(line.link(), QStringLiteral(":IDNM?")); });
    std::printf("11 QVX, answering device: %s after %.0f ms\n", qPrintable(reply), ok.wallMs);
}

}  // namespace
}  // namespace varnex

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    varnex::StrayByte();
    varnex::VanishedDevice(false);
    varnex::VanishedDevice(true);
    varnex::TimeoutStart();
    varnex::ExceptionReply();
    varnex::QvxSilentDevice();
    return 0;
}
