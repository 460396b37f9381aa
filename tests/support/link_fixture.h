#pragma once

#include "common/app_state.h"
#include "link/link_context.h"
#include "platform/link_clock.h"
#include "platform/serial_port.h"
#include "support/recording_terminal.h"

namespace varnex::test {

// State, terminal, timers and a LinkContext over any SerialPort (fake, simulator or real). The
// timers run on the port's clock, so over a FakeSerialPort the whole link runs on its clock.
struct LinkFixture {
    explicit LinkFixture(SerialPort& port)
        : timer1(port.Clock()), timeOut(port.Clock()), link{state, port, terminal, timer1, timeOut} {
        WireLinkTimers(timer1, timeOut, state);
    }
    AppState state;
    RecordingTerminal terminal;
    LinkTimer timer1;
    LinkTimer timeOut;
    LinkContext link;
};

}  // namespace varnex::test
