#pragma once

#include "common/app_state.h"
#include "link/terminal_log.h"
#include "platform/link_clock.h"
#include "platform/serial_port.h"

namespace varnex {

// Everything the link layers work on: the shared state, the one serial port, the terminal
// log and the main window's two link timers. Built by the main window (or a test). The waits
// run on the port's clock (port.Clock()), and so must the timers.
struct LinkContext {
    AppState& state;
    SerialPort& port;
    TerminalLog& terminal;
    LinkTimer& Timer1;   // one-shot delay of MbLinkWait; sets state.DelayElapsed
    LinkTimer& TimeOut;  // one-shot QVX reply time-out; sets state.TimeoutElapsed
    bool qvxExchangeRunning = false;  // guards QvxLinkSendCommand against re-entry
    // When the link last saw a byte arrive: the Modbus exchange keeps the line silent for
    // 3.5 characters after it before a request.
    LinkClock::Micros lastInputAt = 0;
};

// Lets both timers set their flags when they fire.
void WireLinkTimers(LinkTimer& timer1, LinkTimer& timeOut, AppState& state);

}  // namespace varnex
