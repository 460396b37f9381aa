// One monitor pass on the real serial backend against the simulator on a pseudo-terminal
// (line timing of its baud rate), beside the time the bytes need on the wire: for Modbus the
// frames plus the silence RTU keeps before each request and before each reply (3.5 characters,
// and a fixed 1.75 ms above 19200 baud), for QVX the frames plus the 5 ms pause before each
// request. Prints one line per protocol and baud, for Modbus also the wire time with silences
// of 3.5 characters at every rate:
//
//   modbus 9600: pass 0.71 s, wire 0.70 s, ratio 1.01, cpu 2.1 %
//
//   build/bench/bench_monitor_pass [passes]   (needs build/tests/sim/varnex-sim, or VARNEX_SIM)

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "monitor/monitor_loop.h"
#include "monitor/qvx_monitor.h"
#include "platform/serial_port.h"
#include "sim/sim_process.h"
#include "support/link_fixture.h"
#include "support/memory_row_target.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Setup {
    const char* name;
    bool qvx;
    int baud;
};

struct Figures {
    double pass = 0;        // seconds, the median pass
    double wire = 0;        // seconds, the same pass on the wire
    double wireShort = 0;   // the same with silences of 3.5 characters at every rate
    double cpu = 0;         // share of one core during the pass
};

// Bytes on the wire of the terminal entries from `first` on, and the number of exchanges.
std::pair<qint64, int> WireBytes(const test::RecordingTerminal& terminal, qsizetype first, qsizetype last,
                                 bool qvx) {
    qint64 bytes = 0;
    int exchanges = 0;
    for (qsizetype i = first; i < last; ++i) {
        const QString& text = terminal.entries[i].text;
        if (qvx) {
            bytes += text.size();  // request and reply as sent, CR LF included
        } else {
            bytes += (text.size() - 2) / 2;  // hex digits and a line end
        }
        if (terminal.entries[i].colour == TerminalRequestColour) ++exchanges;
    }
    return {bytes, exchanges};
}

Figures Measure(const Setup& setup, int passes) {
    QStringList arguments{QStringLiteral("--type"), QStringLiteral("1"), QStringLiteral("--address"),
                          QStringLiteral("5"), QStringLiteral("--quiet")};
    if (setup.qvx) {
        arguments << QStringLiteral("--protocol") << QStringLiteral("qvx");
    } else {
        arguments << QStringLiteral("--baud") << QString::number(setup.baud) << QStringLiteral("--parity")
                  << QStringLiteral("e");
    }
    sim::SimProcess sim;
    if (!sim.Start(arguments)) {
        std::fprintf(stderr, "varnex-sim: %s\n", qPrintable(sim.Error()));
        std::exit(1);
    }
    const QString path = sim.PtyPath();
    std::unique_ptr<SerialPort> port = MakeQtSerialPort([path](int) { return path; });
    test::LinkFixture fx(*port);
    fx.state.ComPort = 1;
    fx.state.BaudRate = setup.baud;
    fx.state.FrameFormat = QString::fromLatin1(setup.qvx ? ",e,7,1" : ",e,8,1");
    fx.state.DeviceAddress = 5;
    fx.state.QvxAddressPrefix = QStringLiteral(":;005");
    fx.state.DeviceTypeCode = 1;
    test::MsgBoxRecorder boxes;
    test::MemoryMonitorWindow window;

    // A pass is measured from the end of one to the end of the next, so the identity reads
    // of the first pass stay out.
    struct Mark {
        qint64 wallNs;
        double cpu;
        qsizetype entries;
    };
    std::vector<Mark> marks;
    QElapsedTimer wall;
    wall.start();
    window.onAfterPass = [&] {
        marks.push_back({wall.nsecsElapsed(), CpuSeconds(), fx.terminal.entries.size()});
        if (static_cast<int>(marks.size()) > passes) fx.state.MonitorRunning = false;
    };
    if (setup.qvx) {
        RunQvxMonitorLoop(fx.link, window);
    } else {
        RunModbusMonitorLoop(fx.link, window);
    }
    if (!boxes.boxes().isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", setup.name, qPrintable(boxes.texts().join(QStringLiteral(" | "))));
        std::exit(1);
    }

    const int bitsPerCharacter = setup.qvx ? 10 : 11;  // start, 7 or 8 data, even parity, stop
    std::vector<Figures> each;
    for (std::size_t i = 1; i < marks.size(); ++i) {
        Figures f;
        f.pass = (marks[i].wallNs - marks[i - 1].wallNs) / 1e9;
        f.cpu = (marks[i].cpu - marks[i - 1].cpu) / f.pass;
        const auto [bytes, exchanges] = WireBytes(fx.terminal, marks[i - 1].entries, marks[i].entries, setup.qvx);
        const double character = static_cast<double>(bitsPerCharacter) / setup.baud;
        const double shortSilence = 3.5 * character;
        const double silence = setup.baud > 19200 ? 0.00175 : shortSilence;
        f.wire = bytes * character + (setup.qvx ? exchanges * 0.005 : exchanges * 2 * silence);
        f.wireShort = bytes * character + (setup.qvx ? exchanges * 0.005 : exchanges * 2 * shortSilence);
        each.push_back(f);
    }
    std::sort(each.begin(), each.end(), [](const Figures& a, const Figures& b) { return a.pass < b.pass; });
    return each[each.size() / 2];
}

}  // namespace
}  // namespace varnex

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const varnex::Setup setups[] = {
        {"modbus 9600", false, 9600},
        {"modbus 115200", false, 115200},
        {"qvx 9600", true, 9600},
    };
    for (const varnex::Setup& setup : setups) {
        const varnex::Figures f = varnex::Measure(setup, passes);
        std::printf("%s: pass %.3f s, wire %.3f s, ratio %.2f, cpu %.1f %%", setup.name, f.pass, f.wire,
                    f.pass / f.wire, f.cpu * 100);
        if (!setup.qvx && f.wireShort != f.wire)
            std::printf(" (3.5-character silences: wire %.3f s, ratio %.2f)", f.wireShort, f.pass / f.wireShort);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
