// One monitor pass on the real serial backend against the simulator on a pseudo-terminal
// (line timing of its baud rate), beside the time the bytes need on the wire: for Modbus the
// frames plus the silence RTU keeps before each request and before each reply (3.5 characters,
// and a fixed 1.75 ms above 19200 baud), for QVX the frames plus the 5 ms pause before each
// request. Prints one line per protocol and baud, for Modbus also the wire time with silences
// of 3.5 characters at every rate:
//
//   modbus 9600: pass 0.71 s, wire 0.70 s, ratio 1.01, cpu 2.1 %
//
// The loop runs on a window held in memory; the lines marked "window" run it on the real
// monitor window, opened by the main window as a user opens it, with its labels, lamps and the
// terminal window, all shown and painted after every row as the event pump paints them.
//
//   build/bench/bench_monitor_pass [passes [name part]]   (needs build/tests/sim/varnex-sim, or VARNEX_SIM)
//
// With a name part only the lines whose name holds it run ("window", "115200").
//
// QT_QPA_PLATFORM picks the platform the windows paint on (offscreen when unset; xcb under an
// X server paints real windows).

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QStandardPaths>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "app/frm_mod_bus.h"
#include "monitor/frm_mb_monitor.h"
#include "monitor/monitor_loop.h"
#include "monitor/qvx_monitor.h"
#include "platform/serial_port.h"
#include "platform/translations.h"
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
    bool window = false;  // the real monitor window instead of one in memory
};

struct Figures {
    double pass = 0;        // seconds, the median pass
    double wire = 0;        // seconds, the same pass on the wire
    double wireShort = 0;   // the same with silences of 3.5 characters at every rate
    double cpu = 0;         // share of one core during the pass
};

using Entries = QList<test::RecordingTerminal::Entry>;

// Bytes on the wire of the terminal entries from `first` on, and the number of exchanges.
std::pair<qint64, int> WireBytes(const Entries& entries, qsizetype first, qsizetype last, bool qvx) {
    qint64 bytes = 0;
    int exchanges = 0;
    for (qsizetype i = first; i < last; ++i) {
        const QString& text = entries[i].text;
        if (qvx) {
            bytes += text.size();  // request and reply as sent, CR LF included
        } else {
            bytes += (text.size() - 2) / 2;  // hex digits and a line end
        }
        if (entries[i].colour == TerminalRequestColour) ++exchanges;
    }
    return {bytes, exchanges};
}

// The end of a pass: measured from the end of one to the end of the next, so the identity
// reads of the first pass stay out.
struct Mark {
    qint64 wallNs;
    double cpu;
    qsizetype entries;  // terminal entries logged so far
};

Figures FromMarks(const Setup& setup, const std::vector<Mark>& marks, const Entries& entries) {
    const int bitsPerCharacter = setup.qvx ? 10 : 11;  // start, 7 or 8 data, even parity, stop
    std::vector<Figures> each;
    for (std::size_t i = 1; i < marks.size(); ++i) {
        Figures f;
        f.pass = (marks[i].wallNs - marks[i - 1].wallNs) / 1e9;
        f.cpu = (marks[i].cpu - marks[i - 1].cpu) / f.pass;
        const auto [bytes, exchanges] = WireBytes(entries, marks[i - 1].entries, marks[i].entries, setup.qvx);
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

void SetUpDevice(AppState& state, const Setup& setup) {
    state.ComPort = 1;
    state.BaudRate = setup.baud;
    state.FrameFormat = QString::fromLatin1(setup.qvx ? ",e,7,1" : ",e,8,1");
    state.DeviceAddress = 5;
    state.QvxAddressPrefix = QStringLiteral(":;005");
    state.DeviceTypeCode = 1;
    state.DeviceTypeString = QString::fromLatin1(setup.qvx ? "DORVAN" : "Dorvan-T8X-1");
}

void FailOnBoxes(const Setup& setup, const test::MsgBoxRecorder& boxes) {
    if (boxes.boxes().isEmpty()) return;
    std::fprintf(stderr, "%s: %s\n", setup.name, qPrintable(boxes.texts().join(QStringLiteral(" | "))));
    std::exit(1);
}

// The loop on a window in memory, logging into a recording terminal.
Figures MeasureLoop(const Setup& setup, SerialPort& port, int passes) {
    test::LinkFixture fx(port);
    SetUpDevice(fx.state, setup);
    test::MsgBoxRecorder boxes;
    test::MemoryMonitorWindow window;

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
    FailOnBoxes(setup, boxes);
    return FromMarks(setup, marks, fx.terminal.entries);
}

// The real monitor window, marked after each pass; everything else goes to the window.
class MarkedWindow : public MonitorWindow {
public:
    MarkedWindow(frmMbMonitor& window, std::function<void()> mark) : window_(window), mark_(std::move(mark)) {}
    MonitorRowTarget& Rows() override { return window_.Rows(); }
    QObject* WindowObject() override { return window_.WindowObject(); }
    bool CloseRequested() const override { return window_.CloseRequested(); }
    void SetIdentityText(IdentityLabel label, const QString& text) override { window_.SetIdentityText(label, text); }
    void AfterPass() override {
        window_.AfterPass();
        mark_();
    }

private:
    frmMbMonitor& window_;
    std::function<void()> mark_;
};

// The program's main window with its terminal, the monitor window opened from its menu, and
// the Modbus loop run on that window as its Start button runs it.
Figures MeasureWindow(const Setup& setup, SerialPort& port, int passes) {
    AppState state;
    frmModBus main(state, port);
    main.show();
    SetUpDevice(state, setup);
    test::MsgBoxRecorder boxes;
    main.mnuMonitor->trigger();
    auto* monitor = main.findChild<frmMbMonitor*>(QString::fromLatin1(frmMbMonitor::FormName));
    if (!monitor) {
        std::fprintf(stderr, "%s: the monitor window did not open\n", setup.name);
        std::exit(1);
    }
    QCoreApplication::processEvents();

    // The terminal's lines of each pass, read at its end (the log drops its oldest lines once
    // it is full, so they are taken while they are there): from the newest back to the last one
    // read before.
    QTextDocument* log = main.terminal().RichTextBox1->document();
    QTextBlock lastRead = log->lastBlock().previous();
    Entries entries;
    const auto readNewLines = [&] {
        Entries added;
        QTextBlock block = log->lastBlock().previous();
        for (; block.isValid() && block != lastRead; block = block.previous()) {
            const QColor colour =
                block.begin().atEnd() ? QColor() : block.begin().fragment().charFormat().foreground().color();
            added.prepend({block.text() + QStringLiteral("\r\n"), colour});
        }
        lastRead = log->lastBlock().previous();
        entries += added;
    };
    std::vector<Mark> marks;
    QElapsedTimer wall;
    wall.start();
    MarkedWindow marked(*monitor, [&] {
        marks.push_back({wall.nsecsElapsed(), CpuSeconds(), 0});
        readNewLines();
        marks.back().entries = entries.size();
        if (static_cast<int>(marks.size()) > passes) state.MonitorRunning = false;
    });
    RunModbusMonitorLoop(main.link(), marked);
    FailOnBoxes(setup, boxes);
    return FromMarks(setup, marks, entries);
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
    return setup.window ? MeasureWindow(setup, *port, passes) : MeasureLoop(setup, *port, passes);
}

}  // namespace
}  // namespace varnex

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    varnex::InstallGermanQtTranslations();  // as the program starts
    // The main window reads and writes its configuration file: a test location, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    const int passes = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const varnex::Setup setups[] = {
        {"modbus 9600", false, 9600},
        {"modbus 115200", false, 115200},
        {"qvx 9600", true, 9600},
        {"modbus 9600 window", false, 9600, true},
        {"modbus 115200 window", false, 115200, true},
    };
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const varnex::Setup& setup : setups) {
        if (!QString::fromLatin1(setup.name).contains(only)) continue;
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
