#pragma once

#include "platform/link_clock.h"

namespace varnex {

struct AppState;
class SerialPort;
class TerminalLog;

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
    // When the link last saw a byte arrive: before a request the line must have been quiet
    // since then for a while (Modbus: 3.5 characters; QVX: its 5 ms pause).
    LinkClock::Micros lastInputAt = 0;
    // After an exchange that got no answer of its own the device may still be answering it:
    // no request goes out before this moment, and what arrives until then is dropped.
    LinkClock::Micros settleUntil = 0;
};

// Lets both timers set their flags when they fire.
void WireLinkTimers(LinkTimer& timer1, LinkTimer& timeOut, AppState& state);

}  // namespace varnex
