#pragma once

// The link layers for fuzz targets: a LinkContext over a FakeSerialPort, so every wait (reply
// time-outs, the QVX pause and time-out, the silence before a Modbus request) runs on the
// port's own clock and costs no real time. Message boxes are recorded and answered OK, so the
// CRC prompt lets the program go on. Link the target with varnex_test_support.
//
//     extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//         static varnex::fuzz::FuzzLink link;
//         const varnex::fuzz::FuzzLink::Input input(link);
//         link.port.replies = {varnex::fuzz::Bytes(data, size)};
//         varnex::MbReadRegisters(link.context(), 1000, 2);
//         return 0;
//     }

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

#include "support/fake_serial_port.h"
#include "support/link_fixture.h"
#include "support/msgbox_recorder.h"

namespace varnex::fuzz {

// The application object the event pump and the widgets need, made once (offscreen).
inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

struct FuzzLink {
    FuzzLink() : fx((EnsureApplication(), port)) {
        port.open = true;
        port.settings = QStringLiteral("9600,e,8,1");
        fx.state.ComPort = 1;
        fx.state.BaudRate = 9600;
        fx.state.FrameFormat = QStringLiteral(",e,8,1");
        fx.state.DeviceAddress = 5;
        fx.state.QvxAddressPrefix = QStringLiteral(":;005");
    }

    // Forgets the previous input: nothing waiting at the port or on its way (closing drops
    // it), nothing logged or shown. The clock runs on. Containers are emptied with their
    // memory, so an input leaves nothing allocated behind (libFuzzer looks for leaks after an
    // input that does).
    void Reset() {
        port.SetPortOpen(false);
        port.SetPortOpen(true);
        port.rx = QByteArray();
        port.replies = {};
        port.responder = nullptr;
        port.sent = {};
        port.onWire = {};
        fx.terminal.entries = {};
        boxes.clear();
        boxes.Release();
    }

    // For one input: Reset now and when the input is done.
    class Input {
    public:
        explicit Input(FuzzLink& link) : link_(link) { link_.Reset(); }
        ~Input() { link_.Reset(); }
        Input(const Input&) = delete;
        Input& operator=(const Input&) = delete;

    private:
        FuzzLink& link_;
    };

    LinkContext& context() { return fx.link; }
    AppState& state() { return fx.state; }

    test::FakeSerialPort port;
    test::LinkFixture fx;
    test::MsgBoxRecorder boxes;
};

}  // namespace varnex::fuzz
