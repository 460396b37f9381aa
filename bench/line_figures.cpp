// How the link layers behave on a real serial backend against a device that misbehaves: the
// simulator on a pseudo-terminal (line timing of its baud rate) and a pseudo-terminal whose far
// side goes away. Prints one line per figure: wall time, CPU time, results.
//
//   build/bench/bench_line_figures        (needs build/tests/sim/varnex-sim, or VARNEX_SIM)

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>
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

// Runs a series of link-layer scenarios one after the other and prints what each exchange returned
// and what it cost. Most scenarios build a SimLine, which starts the simulator and opens its
// pseudo-terminal through the real backend, then order faults by text command and time the link
// calls with Measure. A fault has to be ordered before the request it is meant to hit.
// VanishedDevice makes its own pseudo-terminal instead, because it must close the far side itself.
// No state passes from one scenario to the next. CPU time is that of this process alone, so the
// simulator's own work does not count.
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The two belong together: a wait that sleeps leaves cpuMs far below wallMs, while one that polls
// without pause brings them close to each other.
struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

Cost Measure(const std::function<void()>& run) {
    QElapsedTimer wall;
    const double cpu = CpuMs();
    wall.start();
    run();
    // Braces evaluate from left to right, so the wall time is read first and the second clock call
    // does not count towards it.
    return Cost{wall.nsecsElapsed() / 1e6, CpuMs() - cpu};
}

// A device on the simulator's pseudo-terminal behind COM1, opened through the real backend.
struct SimLine {
    // The baud rate and frame given here set up this side only. The simulator gets its own through
    // the arguments, so a caller has to keep the two in step.
    explicit SimLine(const QStringList& arguments, qint32 baud, const char* frame) {
        if (!sim.Start(arguments + QStringList{QStringLiteral("--quiet")})) {
            std::fprintf(stderr, "varnex-sim: %s\n", qPrintable(sim.Error()));
            std::exit(1);
        }
        const QString path = sim.PtyPath();
        // The lambda ignores the port number, so COM1 leads to the pseudo-terminal. It holds the
        // path by value because the local variable is gone once the constructor returns.
        port = MakeQtSerialPort([path](int) { return path; });
        fx = std::make_unique<test::LinkFixture>(*port);
        fx->state.ComPort = 1;
        fx->state.BaudRate = baud;
        fx->state.FrameFormat = QString::fromLatin1(frame);
        fx->state.DeviceAddress = 5;
        fx->state.QvxAddressPrefix = QStringLiteral(":;005");
        MbLinkOpenPort(fx->link);
    }
    // Closes the port while the fixture, the port and the simulator all still exist; the members
    // are destroyed only after this body.
    ~SimLine() { MbLinkClosePort(fx->link); }
    LinkContext& link() { return fx->link; }

    // The order of the members matters: they are destroyed from last to first, so the fixture goes
    // before the port it was built on, and the port before the simulator at its other end.
    sim::SimProcess sim;
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<test::LinkFixture> fx;
};

// True means the exchange failed: the link functions hand back either a reply frame or one of
// these result texts in the same QByteArray, and this tells them apart.
bool IsResult(const QByteArray& reply) {
    return reply == MbResultCrcTimeout || reply.startsWith(MbResultExceptionPrefix);
}

// The faulted read of each round is not judged, only the six after it, so the figure shows how far
// one stray byte reaches into later exchanges. The total is 20 * 6 = 120 reads.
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
    // Only the name of the slave side is needed, since the backend opens it by path; the master
    // stays open until the port is open. If no pseudo-terminal can be had, the case ends without
    // printing a figure.
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    ::close(slave);
    const QString path = QString::fromLatin1(name);
    std::unique_ptr<SerialPort> port = MakeQtSerialPort([path](int) { return path; });
    test::LinkFixture fx(*port);
    // Set up before the first open, so it covers the whole case; the last line printed shows the
    // latest box.
    test::MsgBoxRecorder boxes;
    fx.state.ComPort = 1;
    fx.state.BaudRate = 9600;
    fx.state.FrameFormat = QString::fromLatin1(qvx ? ",e,7,1" : ",e,8,1");
    fx.state.QvxAddressPrefix = QStringLiteral(":;005");
    MbLinkOpenPort(fx.link);
    ::close(master);

    QByteArray result;
    // Both protocols end up as a QByteArray, so one printf serves them. The master is already
    // closed here, so nothing can answer.
    const Cost c = Measure([&] {
        result = qvx ? QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")).toLatin1()
                     : MbLinkReadHoldingRegisters(fx.link, 5, 1000, 2);
    });
    // The floor of 1 ms keeps a very quick failure from giving an inflated share: 0.1 ms of CPU in
    // 0.2 ms of wall time prints as 10 %, not 50 %.
    std::printf("8  vanished device, %s: %s after %.0f ms, CPU %.1f ms (%.1f %% of a core); "
                "port reports %s\n",
                qvx ? "QVX command" : "Modbus read", result.constData(), c.wallMs, c.cpuMs,
                100 * c.cpuMs / qMax(1.0, c.wallMs), port->PortOpen() ? "open" : "closed");
    // Closing first makes the next call a real new open, now on a path whose master side is gone.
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
        // The request has 29 characters: address, function, start (2), quantity (2), byte count,
        // 20 data bytes and CRC (2). Each takes 11 bits with start, parity and stop, so 319 bits
        // at 1200 baud need about 266 ms. What remains of the exchange is the wait for the reply.
        const double lineMs = 29 * 11 * 1000.0 / 1200;
        std::printf("9  10-register write at 1200 8E1, no reply: exchange %.0f ms, request line time "
                    "%.0f ms, reply wait after the request left %.0f ms\n",
                    c.wallMs, lineMs, c.wallMs - lineMs);
    }
    {
        SimLine line({"--protocol", "qvx", "--fault", "noreply"}, 9600, ",e,7,1");
        const Cost c = Measure([&] { QvxLinkSendCommand(line.link(), QStringLiteral(":IDNM?")); });
        // A 7E1 character takes 10 bits, so 17 of them need about 17.7 ms at 9600 baud. The pause
        // before the request is taken off separately in the printout.
        const double lineMs = 17 * 10 * 1000.0 / 9600;
        std::printf("9  17-character QVX request at 9600 7E1, no reply: exchange %.0f ms (5 ms pause), "
                    "request line time %.0f ms, reply wait after the request left %.0f ms\n",
                    c.wallMs, lineMs, c.wallMs - 5 - lineMs);
    }
}

void ExceptionReply() {
    SimLine line({"--baud", "9600", "--parity", "e"}, 9600, ",e,8,1");
    QByteArray good;
    // The undisturbed read comes first, on the same line, as the yardstick for the exception
    // reply.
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
    // Lifts the fault given at the start, so the same open port now gets an answer and its time
    // can be set beside the silent exchanges.
    line.sim.Command(QStringLiteral("nofaults"));
    QString reply;
    const Cost ok = Measure([&] { reply = QvxLinkSendCommand(line.link(), QStringLiteral(":IDNM?")); });
    std::printf("11 QVX, answering device: %s after %.0f ms\n", qPrintable(reply), ok.wallMs);
}


// ---- replies that do not belong to their request --------------------------------------------

// The QVX queries of a type-1 device whose answers do not change while the device runs.
QStringList StableQvxQueries() {
    QStringList queries;
    for (int n = 1; n <= 15; ++n) queries << QStringLiteral(":TRSH? %1").arg(n);
    // With the 15 above this makes 23 queries, so the 38 commands of QvxLateReply go through the
    // whole list once and then through its first part again.
    queries << QStringLiteral(":MEM?") << QStringLiteral(":REL? 0") << QStringLiteral(":REL? 1")
            << QStringLiteral(":IDNM?") << QStringLiteral(":IDNV?") << QStringLiteral(":IDND?")
            << QStringLiteral(":IDNF?") << QStringLiteral(":BTRN?");
    return queries;
}

// One QVX reply `lateMs` late (its time-out is 200 ms), then 38 commands on the same open port:
// how many came back with an answer that is not their own (and how many failed).
void QvxLateReply() {
    SimLine line({"--protocol", "qvx", "--type", "1"}, 9600, ",e,7,1");
    const QStringList queries = StableQvxQueries();
    QMap<QString, QString> own;
    // Each query's own answer is learned before any fault is ordered. The later comparison holds
    // only because these answers stay the same while the device runs.
    for (const QString& q : queries) own[q] = QvxLinkSendCommand(line.link(), q);
    const int commands = 38;
    const int rounds = 3;
    // One delay lies just past the 200 ms time-out and one well past it, so the late reply meets
    // the following commands at different points.
    for (const int lateMs : {210, 300}) {
        int wrong = 0;
        int failed = 0;
        double wallMs = 0;
        for (int round = 0; round < rounds; ++round) {
            line.sim.Command(QStringLiteral("fault slow,ms=%1,times=1").arg(lateMs));
            QElapsedTimer wall;
            wall.start();
            QvxLinkSendCommand(line.link(), QStringLiteral(":IDNM?"));  // the late one
            for (int i = 0; i < commands; ++i) {
                // Shifting by the round puts a different query right behind the late one: round 0
                // begins with :TRSH? 1, round 1 with :TRSH? 2. The modulo wraps the index, so i =
                // 22 in round 1 gives 0.
                const QString& q = queries[(i + round) % queries.size()];
                const QString result = QvxLinkSendCommand(line.link(), q);
                // Time-outs are counted apart, so `wrong` holds only answers that differ from the
                // query's own.
                if (result == QLatin1String(QvxTimeoutError)) {
                    ++failed;
                } else if (result != own[q]) {
                    ++wrong;
                }
            }
            wallMs += wall.nsecsElapsed() / 1e6;
            line.sim.Command(QStringLiteral("nofaults"));
        }
        std::printf("QVX, one reply %d ms late, then %d commands (%d rounds): %d of %d answered "
                    "wrong, %d failed; %.0f ms a round\n",
                    lateMs, commands, rounds, wrong, commands * rounds, failed, wallMs / rounds);
    }
}

// The value of one register from a reply frame, or -1.
int RegisterValue(const QByteArray& reply) {
    // A reply for one register has 7 bytes: address, function, byte count, two data bytes and two
    // CRC bytes. Result texts are sorted out first, since their length alone would not rule them
    // out.
    if (IsResult(reply) || reply.size() < 7) return -1;
    // High byte first: 00 6F gives 111. The casts keep bytes from 0x80 up from turning negative
    // where char is signed.
    return static_cast<quint8>(reply[3]) * 256 + static_cast<quint8>(reply[4]);
}

// A read of 3005 whose reply comes 10 to 300 ms after its time-out of one second, then a read of
// 3006: does 3006 come back with 3005's value?
void ModbusLateReply() {
    SimLine line({"--baud", "9600", "--parity", "e", "--type", "1"}, 9600, ",e,8,1");
    // The two registers get different values, so the value alone shows whose reply was taken.
    line.sim.Command(QStringLiteral("param 3005 111"));
    line.sim.Command(QStringLiteral("param 3006 1"));
    int taken = 0;
    int right = 0;
    QStringList costs;
    const int afterMs[] = {10, 60, 120, 180, 240, 300};
    // The delay sent to the simulator is 1000 + after - 4, so it runs from 1006 ms for the first
    // case to 1296 ms for the last.
    for (const int after : afterMs) {
        // The time-out runs from the request on the wire; the device's reply starts after the
        // 3.5 characters that end the request (4 ms at 9600 baud).
        line.sim.Command(QStringLiteral("fault slow,reg=3005,times=1,ms=%1").arg(1000 + after - 4));
        MbLinkReadHoldingRegisters(line.link(), 5, 3005, 1);
        QByteArray reply;
        const Cost c = Measure([&] { reply = MbLinkReadHoldingRegisters(line.link(), 5, 3006, 1); });
        const int value = RegisterValue(reply);
        // A run that fails or returns some other value adds to neither count, so the two need not
        // add up to the number of runs.
        if (value == 111) ++taken;
        if (value == 1) ++right;
        costs << QStringLiteral("%1").arg(c.wallMs, 0, 'f', 0);
        line.sim.Command(QStringLiteral("nofaults"));
        // Leaves time for anything still on its way to arrive, so one run does not disturb the
        // next.
        QThread::msleep(1500);
    }
    std::printf("Modbus, 3005 answered 10..300 ms after its time-out: 3006 returned 3005's value "
                "in %d of %d runs, its own in %d; the read of 3006 took %s ms\n",
                taken, static_cast<int>(std::size(afterMs)), right, qPrintable(costs.join(QLatin1Char('/'))));
}

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// CRC-valid frames that do not answer the request, each in place of the device's reply.
void ForeignFrames() {
    SimLine line({"--baud", "9600", "--parity", "e", "--type", "1"}, 9600, ",e,8,1");
    // A valid CRC is appended so that the checksum cannot be the reason for a refusal; only the
    // content of the frame is wrong.
    auto withCrc = [](const char* hex) {
        const QByteArray body = QByteArray::fromHex(hex);
        return body + MbLinkCrc16(body);
    };
    struct Case {
        const char* name;
        qint16 count;  // registers read; 0 for the write of one register
        QByteArray frame;
    };
    // The requests go to address 5 and register 3005, which is 0x0BBD. Each frame departs from the
    // expected reply in the one point its name gives; 0BBE, for instance, is register 3006.
    const Case cases[] = {
        {"read of one register, reply from address 0x21", 1, withCrc("2103020005")},
        {"read of one register, function code 4", 1, withCrc("0504020005")},
        {"read of two registers, function code 16", 2, withCrc("05100BBD0002")},
        {"read of two registers, byte count 2", 2, withCrc("0503020005")},
        {"write, reply from address 0x21", 0, withCrc("21100BBD0001")},
        {"write, echo of another register", 0, withCrc("05100BBE0001")},
        {"write, echo of another quantity", 0, withCrc("05100BBD0002")},
    };
    for (const Case& c : cases) {
        line.sim.Command(QStringLiteral("fault garbage,times=1,hex=%1").arg(Hex(c.frame)));
        // A count of 0 picks the write: one register, two data bytes, value 111.
        const QByteArray result = c.count == 0 ? MbLinkWriteMultipleRegisters(line.link(), 5, 3005, 1, 2,
                                                                              MbLinkIntegerToBytes(111))
                                               : MbLinkReadHoldingRegisters(line.link(), 5, 3005, c.count);
        // A refused frame shows the link's result text; an accepted one is printed in hex.
        std::printf("Modbus, %s: %s\n", c.name,
                    IsResult(result) ? result.constData() : qPrintable(QStringLiteral("taken as the reply ") + Hex(result)));
        line.sim.Command(QStringLiteral("nofaults"));
        QThread::msleep(600);
    }
    SimLine qvx({"--protocol", "qvx", "--type", "1"}, 9600, ",e,7,1");
    QByteArray foreign = "!;033:Re/kO 999&";
    // The check code is worked out over the text so far, before it and the line end are appended,
    // so the reply is well formed apart from its address.
    foreign += QvxCheckCode(QString::fromLatin1(foreign)).toLatin1() + "\r\n";
    qvx.sim.Command(QStringLiteral("fault garbage,times=1,hex=%1").arg(Hex(foreign)));
    std::printf("QVX, a reply with the header of address 33 to address 5: \"%s\"\n",
                qPrintable(QvxLinkSendCommand(qvx.link(), QStringLiteral(":TRSH? 1"))));
}

// What a device that never answers costs per request, one request after the other.
void SilentDeviceCost() {
    {
        // The fault is given at the start without a count, and no command lifts it, so every read
        // in the loop goes unanswered.
        SimLine line({"--baud", "9600", "--parity", "e", "--fault", "noreply"}, 9600, ",e,8,1");
        const int reads = 4;
        const Cost c = Measure([&] {
            for (int i = 0; i < reads; ++i) MbLinkReadHoldingRegisters(line.link(), 5, 3005, 1);
        });
        // The mean covers the whole loop, so whatever the link waits between two requests is part
        // of the cost.
        std::printf("Modbus, silent device, %d reads one after the other: %.0f ms a read\n", reads,
                    c.wallMs / reads);
    }
    {
        SimLine line({"--protocol", "qvx", "--fault", "noreply"}, 9600, ",e,7,1");
        const int commands = 6;
        const Cost c = Measure([&] {
            for (int i = 0; i < commands; ++i) QvxLinkSendCommand(line.link(), QStringLiteral(":IDNM?"));
        });
        std::printf("QVX, silent device, %d commands one after the other: %.0f ms a command\n",
                    commands, c.wallMs / commands);
    }
}

}  // namespace
}  // namespace varnex

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform plugin when it is constructed.
    // A value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The scenarios print their own figures and judge nothing: the exit code is 0 whatever they
    // show. Only a simulator that does not start ends the program early, with 1.
    varnex::StrayByte();
    varnex::VanishedDevice(false);
    varnex::VanishedDevice(true);
    varnex::TimeoutStart();
    varnex::ExceptionReply();
    varnex::QvxSilentDevice();
    varnex::QvxLateReply();
    varnex::ModbusLateReply();
    varnex::ForeignFrames();
    varnex::SilentDeviceCost();
    return 0;
}
