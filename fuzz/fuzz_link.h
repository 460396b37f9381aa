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
#include <QList>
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
        fx.link.lastInputAt = 0;
        fx.link.settleUntil = 0;
        timed = {};
        port.lateness = {};
        boxes.clear();
        boxes.Release();
    }

    // A device behind the port that answers the i-th request with timed[i] (nothing when there
    // is none) after its delay, in turn and at the line rate (FakeSerialPort::AnswerInTurn):
    // a late reply is still on its way during the next exchanges on the open port.
    struct TimedReply {
        LinkClock::Micros delay = 0;
        QByteArray bytes;
    };
    void AnswerWithTimedReplies() {
        port.AnswerInTurn(
            [this](const QByteArray&) {
                const qsizetype i = port.sent.size() - 1;
                return i < timed.size() ? timed[i].bytes : QByteArray();
            },
            [this](qsizetype i) { return i < timed.size() ? timed[i].delay : 0; });
    }
    // Pieces of the input as timed replies: each a delay byte (times `unit`), a length byte
    // and that many bytes.
    static QList<TimedReply> TimedReplies(const QByteArray& data, LinkClock::Micros unit) {
        QList<TimedReply> replies;
        qsizetype at = 0;
        while (at + 1 < data.size()) {
            const LinkClock::Micros delay = static_cast<quint8>(data[at]) * unit;
            const int length = static_cast<quint8>(data[at + 1]);
            replies.append({delay, data.mid(at + 2, length)});
            at += 2 + length;
        }
        return replies;
    }

    QList<TimedReply> timed;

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
