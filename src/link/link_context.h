#pragma once

#include <QTimer>

#include "common/app_state.h"
#include "link/terminal_log.h"
#include "platform/serial_port.h"

namespace varnex {

// Everything the link layers work on: the shared state, the one serial port, the terminal
// log and the main window's two link timers. Built by the main window (or a test).
struct LinkContext {
    AppState& state;
    SerialPort& port;
    TerminalLog& terminal;
    QTimer& Timer1;   // one-shot delay of MbLinkWait; sets state.DelayElapsed
    QTimer& TimeOut;  // one-shot QVX reply time-out; sets state.TimeoutElapsed
    bool qvxExchangeRunning = false;  // guards QvxLinkSendCommand against re-entry
};

// Makes both timers single-shot and lets them set their flags when they fire.
void WireLinkTimers(QTimer& timer1, QTimer& timeOut, AppState& state);

}  // namespace varnex
