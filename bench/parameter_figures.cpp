// The QVX parameter window on a real serial backend against a device that answers one query
// late: the simulator on a pseudo-terminal, the window reading the device and writing back
// what it shows, as a user who opens the window and presses "Parameter setzen". Counts the
// writes of a value the device did not hold.
//
//   build/bench/bench_parameter_figures        (needs build/tests/sim/varnex-sim, or VARNEX_SIM)

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

#include "forms/child_form.h"
#include "parameters/frm_mb_parameter.h"
#include "platform/serial_port.h"
#include "sim/sim_process.h"
#include "support/fake_main_window.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

// The set commands of a write, from the simulator's log: "CAN n=v" for a selection (":CAN n")
// and the value that followed it (":TRSH v"), and the commands of their own (":MEMRY 1", ...).
using Written = QStringList;

QStringList LoggedCommands(const QStringList& log) {
    static const QRegularExpression command(QStringLiteral(" \\| (:[^\"]*) -> "));
    QStringList commands;
    for (const QString& line : log) {
        const QRegularExpressionMatch m = command.match(line);
        if (m.hasMatch()) commands << m.captured(1);
    }
    return commands;
}

Written SetCommands(const QStringList& commands) {
    Written w;
    QString selected;
    for (const QString& c : commands) {
        if (c.startsWith(QLatin1String(":CAN "))) {
            selected = c.mid(1);
        } else if (c.startsWith(QLatin1String(":TRSH ")) && !selected.isEmpty()) {
            w << selected + u'=' + c.mid(6);
        } else if (!c.contains(QLatin1Char('?'))) {
            w << c;
        }
    }
    return w;
}

struct Run {
    QStringList readCommands;
    Written written;
    int boxes = 0;
    double ms = 0;
};

// Opens the window on a fresh simulated device of `type` (which reads it), then writes.
Run ReadThenWrite(int type, const QString& fault) {
    sim::SimProcess sim;
    QStringList args{QStringLiteral("--protocol"), QStringLiteral("qvx"), QStringLiteral("--type"),
                     QString::number(type), QStringLiteral("--address"), QStringLiteral("5")};
    if (!fault.isEmpty()) args << QStringLiteral("--fault") << fault;
    if (!sim.Start(args)) {
        std::fprintf(stderr, "varnex-sim: %s\n", qPrintable(sim.Error()));
        std::exit(1);
    }
    const QString path = sim.PtyPath();
    std::unique_ptr<SerialPort> port = MakeQtSerialPort([path](int) { return path; });
    test::WindowFixture fx(*port);
    test::MsgBoxRecorder boxes;
    AppState& s = fx.state();
    s.ComPort = 1;
    s.BaudRate = 9600;
    s.FrameFormat = QStringLiteral(",e,7,1");
    s.DeviceAddress = 5;
    s.QvxAddressPrefix = QStringLiteral(":;005");
    s.DeviceTypeCode = static_cast<quint8>(type);

    Run run;
    QElapsedTimer wall;
    wall.start();
    frmMbParameter* form = OpenChildForm<frmMbParameter>(fx.ctx);
    run.readCommands = LoggedCommands(sim.LogLines());
    form->cmdWritePara_Click();
    run.ms = wall.nsecsElapsed() / 1e6;
    run.written = SetCommands(LoggedCommands(sim.LogLines()).mid(run.readCommands.size()));
    run.boxes = static_cast<int>(boxes.boxes().size());
    form->cmdClose_Click();
    return run;
}

// 50 runs of read-then-write, each with one reply `lateMs` late: the late query goes round the
// read's queries, on a type-1 and a type-3 device by turns.
void LateReply(const QList<int>& lateMs, const char* what) {
    QMap<int, Run> baseline;
    for (int type : {1, 3}) baseline[type] = ReadThenWrite(type, QString());
    const int runs = 50;
    int wrong = 0;
    int skipped = 0;
    int unchanged = 0;
    QStringList wrongWrites;
    double ms = 0;
    for (int i = 0; i < runs; ++i) {
        const int type = i % 2 == 0 ? 1 : 3;
        const Run& base = baseline[type];
        const int late = (i / 2) % static_cast<int>(base.readCommands.size());
        const int delay = lateMs[i % lateMs.size()];
        const Run run = ReadThenWrite(type, QStringLiteral("slow,ms=%1,skip=%2,times=1").arg(delay).arg(late));
        ms += run.ms;
        // Each write must be one of those of the undisturbed run, which wrote back exactly
        // what the device held.
        Written left = base.written;
        for (const QString& w : run.written) {
            if (!left.removeOne(w)) {
                ++wrong;
                wrongWrites << QStringLiteral("%1 (type %2, %3 late %4 ms): %5")
                                   .arg(i)
                                   .arg(type)
                                   .arg(base.readCommands.value(late))
                                   .arg(delay)
                                   .arg(w);
            }
        }
        skipped += static_cast<int>(left.size());
        const bool same = left.isEmpty() && run.written.size() == base.written.size();
        if (same) ++unchanged;
    }
    std::printf("QVX parameter window, %d runs of read then write with one reply %s late: %d writes "
                "of a value the device did not hold, %d parameters not written (not read), %d runs "
                "wrote exactly what the device held; %.0f ms a run\n",
                runs, what, wrong, skipped, unchanged, ms / runs);
    for (const QString& w : wrongWrites) std::printf("   wrong: run %s\n", qPrintable(w));
}

}  // namespace
}  // namespace varnex

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    varnex::LateReply({210, 300}, "210 or 300 ms");
    if (argc > 1 && QByteArray(argv[1]) == "--later") varnex::LateReply({520, 600, 700, 900}, "520 to 900 ms");
    return 0;
}
