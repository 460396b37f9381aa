// The terminal under long monitor runs: the cost of one logged line must not grow with the
// traffic already logged, and the log must stay at its line limit.
//
//   build/bench/bench_terminal            (QT_QPA_PLATFORM=offscreen is set if unset)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "app/frm_mod_bus_terminal.h"

namespace {

// One monitor row's request and reply, as the Modbus link logs them.
const QString Request = QStringLiteral("0503044C000205A7\r\n");
const QString Reply = QStringLiteral("050304428AE14881C2\r\n");

// Logs state.range(0) lines first, then measures further lines: the time per line should be the
// same for 0 and 200000 lines logged before.
void BM_TerminalInsertAfter(benchmark::State& state) {
    varnex::frmModBusTerminal terminal;
    for (int64_t i = 0; i < state.range(0); i += 2) {
        terminal.Insert(Request, varnex::TerminalRequestColour);
        terminal.Insert(Reply, varnex::TerminalModbusReplyColour);
    }
    for (auto _ : state) {
        terminal.Insert(Request, varnex::TerminalRequestColour);
        terminal.Insert(Reply, varnex::TerminalModbusReplyColour);
    }
    state.counters["lines_kept"] = terminal.RichTextBox1->document()->blockCount();
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TerminalInsertAfter)->Arg(0)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
