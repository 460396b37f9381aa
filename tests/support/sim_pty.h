#pragma once

// varnex-sim on a pseudo-terminal behind COM1 of the real serial backend, for end-to-end tests
// of the link layers.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/serial_port.h"
#include "sim/sim_process.h"
#include "support/link_fixture.h"

namespace varnex::test {

// The real serial backend with COM1 on `ptyPath`; every other number names a device that does
// not exist, so nothing reaches a real port.
inline std::unique_ptr<SerialPort> PortWithCom1On(const QString& ptyPath) {
    return MakeQtSerialPort([ptyPath](int n) { return n == 1 ? ptyPath : QStringLiteral("/nonexistent/tty"); });
}

// The link on COM1 at `baud` and `frame` (",n,8,1", ",e,7,1" for QVX), to the simulator.
struct SimPtyLink {
    // Call through ASSERT_NO_FATAL_FAILURE: a simulator that does not start ends the test.
    void Start(const QStringList& simArguments, int baud, const char* frame) {
        ASSERT_TRUE(sim.Start(simArguments)) << sim.Error().toStdString();
        port = PortWithCom1On(sim.PtyPath());
        fx = std::make_unique<LinkFixture>(*port);
        fx->state.ComPort = 1;
        fx->state.BaudRate = baud;
        fx->state.FrameFormat = QString::fromLatin1(frame);
    }

    sim::SimProcess sim;
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<LinkFixture> fx;
};

}  // namespace varnex::test
