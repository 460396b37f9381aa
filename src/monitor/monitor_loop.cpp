/*
 * Drives a monitor run from its start to the port close and decides after each exchange whether it
 * goes on. RunMonitorLoop keeps the order of steps, the protocol object does the reads, and
 * MonitorRun carries the stop decision between them. That decision latches: once ended_ is set,
 * every later question is answered with stop. MonitorRunning in the shared state is the other
 * signal, set here and cleared by event handlers that run while events are pumped.
 */
#include "monitor/monitor_loop.h"

#include "common/app_state.h"
#include "link/modbus_link.h"
#include "link/register_access.h"
#include "monitor/record_decoding.h"
#include "platform/events.h"
#include "platform/msgbox.h"
#include "platform/serial_port.h"

namespace varnex {

// window_ turns null when the window is destroyed, but target_ is a plain reference and would
// dangle, so it may be used only after WindowAlive.
MonitorRun::MonitorRun(LinkContext& link, MonitorWindow& window, int stopGraceMs)
    : state_(link.state), clock_(link.port.Clock()), target_(window), window_(window.WindowObject()),
      graceMs_(stopGraceMs) {}

bool MonitorRun::MustEnd() const {
    // Asked in this order: a destroyed window is not asked anything.
    return !WindowAlive() || target_.CloseRequested();
}

void MonitorRun::PumpForStop() {
    // Runs events and blocks between them (in the OS on the system clock) until the grace
    // time is over or the run is to end.
    const LinkClock::Micros until = clock_.Now() + LinkClock::FromMs(graceMs_);
    while (clock_.Now() < until && state_.MonitorRunning && !MustEnd()) clock_.WaitForEvents(until);
}

// A Stop alone does not end the run here when a reply came: MonitorRunning is looked at only after
// a read without reply, so a pass on an answering device is completed.
bool MonitorRun::AfterExchange(bool noReply) {
    if (ended_) return false;
    if (MustEnd()) {
        ended_ = true;
        return false;
    }
    if (noReply) {
        if (state_.MonitorRunning && graceMs_ > 0) PumpForStop();
        // Asked again because the window may have been closed or destroyed while the pump ran.
        if (MustEnd() || !state_.MonitorRunning) ended_ = true;
    }
    return !ended_;
}

// Looks at the window only. A Stop click handled between rows is left to the test at the end of
// the pass.
bool MonitorRun::AfterEvents() {
    if (!ended_ && MustEnd()) ended_ = true;
    return !ended_;
}

void RunMonitorLoop(LinkContext& link, MonitorWindow& window, MonitorProtocol& protocol) {
    AppState& state = link.state;
    state.MonitorRunning = true;
    if (!protocol.AddressValid(state)) {
        MsgBox(QString::fromUtf8(InvalidAddressText), IconCritical, QStringLiteral("Fehler"));
        protocol.ClosePort(link);
        state.MonitorRunning = false;
        return;
    }
    protocol.OpenPort(link);
    // The open has shown its message; every read would only fail.
    if (!link.port.PortOpen()) {
        state.MonitorRunning = false;
        return;
    }

    MonitorRun run(link, window, protocol.StopGraceMs());
    // When this returns false the passes are skipped, but the port close and the flag reset below
    // still run.
    if (protocol.ReadIdentity(link, window, run)) {
        bool runEnded = false;
        while (!runEnded) {
            for (int row = 0; row < protocol.RowsPerPass(); ++row) {
                const MonitorProtocol::RowResult result = protocol.UpdateRow(link, window, run, row);
                if (result == MonitorProtocol::RowResult::EndOfRun) runEnded = true;
                // EndOfPass leaves the row loop with runEnded false, so the window still gets its
                // AfterPass step; EndOfRun skips it.
                if (result != MonitorProtocol::RowResult::Next) break;
                // Button clicks are handled here, and one of them may close the window, so
                // AfterEvents is asked before the next row touches it.
                DoEvents();
                if (!run.AfterEvents()) {
                    runEnded = true;
                    break;
                }
            }
            // Has to come before AfterPass, which would otherwise be called on a window that may
            // be gone.
            if (runEnded || run.Ended()) break;
            window.AfterPass();
            runEnded = !state.MonitorRunning;
        }
    }
    protocol.ClosePort(link);
    state.MonitorRunning = false;
}

bool ModbusMonitorProtocol::AddressValid(const AppState& state) const {
    return state.DeviceAddress >= FirstAddress && state.DeviceAddress <= LastAddress;
}

void ModbusMonitorProtocol::OpenPort(LinkContext& link) { MbLinkOpenPort(link); }

void ModbusMonitorProtocol::ClosePort(LinkContext& link) { MbLinkClosePort(link); }

bool ModbusMonitorProtocol::ReadIdentity(LinkContext& link, MonitorWindow& window,
                                         MonitorRun& run) {
    window.SetIdentityText(IdentityLabel::DevName, link.state.DeviceTypeString);
    struct Step {
        IdentityLabel label;
        QString (*read)(LinkContext&, qint16);
        qint16 reg;
    };
    const Step steps[] = {
        {IdentityLabel::SwRegNr, MbReadSoftwareRegNr, SoftwareRegNrRegister},
        {IdentityLabel::SwVer, MbReadVersionText, SoftwareVersionRegister},
        {IdentityLabel::SwDate, MbReadDateText, SoftwareDateRegister},
        {IdentityLabel::SwMb, MbReadVersionText, ModbusDriverVersionRegister},
    };
    for (const Step& step : steps) {
        const QString text = step.read(link, step.reg);
        // Checked before the label is written, as the window may be gone. If the run goes on after
        // a timeout, the label shows the timeout text.
        if (!run.AfterExchange(text == QLatin1StringView(MbResultCrcTimeout))) return false;
        window.SetIdentityText(step.label, text);
    }
    return true;
}

MonitorProtocol::RowResult ModbusMonitorProtocol::UpdateRow(LinkContext& link,
                                                            MonitorWindow& window,
                                                            MonitorRun& run, int row) {
    const bool complete =
        MbUpdateChannelRow(link, window.Rows(), MeasurementRecordRegister(row), row, &run);
    return complete ? RowResult::Next : RowResult::EndOfRun;
}

void RunModbusMonitorLoop(LinkContext& link, MonitorWindow& window) {
    ModbusMonitorProtocol protocol;
    RunMonitorLoop(link, window, protocol);
}

}  // namespace varnex
