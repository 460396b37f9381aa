#pragma once

#include <QTimer>

#include "common/app_state.h"
#include "link/link_context.h"
#include "support/recording_terminal.h"

namespace varnex::test {

// State, terminal, timers and a LinkContext over any SerialPort (fake, simulator or real).
struct LinkFixture {
    explicit LinkFixture(SerialPort& port) : link{state, port, terminal, timer1, timeOut} {
        WireLinkTimers(timer1, timeOut, state);
    }
    AppState state;
    RecordingTerminal terminal;
    QTimer timer1;
    QTimer timeOut;
    LinkContext link;
};

}  // namespace varnex::test
