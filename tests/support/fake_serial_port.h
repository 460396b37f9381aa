#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <functional>

#include "platform/serial_port.h"
#include "support/fake_clock.h"

namespace varnex::test {

// A scripted serial port on a clock of its own (`clock`, a FakeClock): every Output() is
// recorded and answered by the next scripted reply (or by `responder` when set). The line has
// the timing of `settings`: a request leaves the port at the line rate (OutBufferCount counts
// down as it goes), and the reply is readable, whole, once the request is on the wire (after
// `replyDelay`; a character time per byte with `replyAtLineRate`). A LinkFixture over this port runs the link on `clock`, so no wait costs real time.
// For link-layer tests that need exact bytes and moments; device behaviour comes from the
// simulator.
class FakeSerialPort : public SerialPort {
public:
    using Micros = LinkClock::Micros;

    int CommPort() const override { return commPort; }
    bool SetCommPort(int port) override {
        if (open || port < 1 || port > 16) return false;
        commPort = port;
        return true;
    }
    QString Settings() const override { return settings; }
    bool SetSettings(const QString& text) override {
        ++setSettingsCalls;
        if (rejectSettings) return false;
        settings = text;
        return true;
    }
    int InputLen() const override { return inputLen; }
    void SetInputLen(int length) override { inputLen = length; }
    bool PortOpen() const override { return open; }
    bool SetPortOpen(bool value) override {
        if (value && (failOpen || missingPorts.contains(commPort))) return false;
        if (value) ++openCount;
        if (!value && open) {
            // Whatever is still on its way is lost with the port.
            ++generation_;
            outputBusyUntil_ = 0;
        }
        open = value;
        return true;
    }
    void Output(const QByteArray& data) override {
        if (!open) return;
        const Micros start = std::max(clock.Now(), outputBusyUntil_);
        outputBusyUntil_ = start + (instant ? 0 : LineMicros(settings, data.size()));
        sent.append(data);
        onWire.append(outputBusyUntil_);
        QByteArray reply;
        if (responder) {
            reply = responder(data);
        } else if (!replies.isEmpty()) {
            reply = replies.takeFirst();
        }
        if (reply.isEmpty()) return;
        if (replyAtLineRate) {
            ArriveAtLineRate(outputBusyUntil_ + replyDelay, reply);
        } else {
            ArriveAt(outputBusyUntil_ + replyDelay, reply);
        }
    }
    QByteArray Input() override {
        ++inputCalls;
        QByteArray out = rx;
        rx.clear();
        return out;
    }
    int InBufferCount() override { return static_cast<int>(rx.size()); }
    // Characters not yet on the wire; 0 at once when `driverTakesOutput` is set.
    int OutBufferCount() override {
        if (!open || driverTakesOutput) return 0;
        const Micros left = outputBusyUntil_ - clock.Now();
        if (left <= 0) return 0;
        const Micros character = std::max<Micros>(1, LineMicros(settings, 1));
        return static_cast<int>((left + character - 1) / character);
    }
    bool WaitForInput(int milliseconds) override {
        ++waitCalls;
        if (!open) return !rx.isEmpty();
        // A port that loses its line stops waiting, as the serial backend does.
        clock.RunUntil(clock.Now() + LinkClock::FromMs(std::max(0, milliseconds)),
                       [this] { return !rx.isEmpty() || !open; });
        return !rx.isEmpty();
    }
    LinkClock& Clock() override { return clock; }

    // Bytes that reach the receive buffer at `at` on the clock (lost if the port closes first).
    void ArriveAt(Micros at, const QByteArray& bytes) {
        const int generation = generation_;
        clock.At(at, [this, bytes, generation] {
            if (generation == generation_ && open) rx += bytes;
        });
    }
    // Bytes sent by the device from `start` on, one character time each (all at `start` when
    // `instant`): the first is in the buffer one character time after `start`.
    void ArriveAtLineRate(Micros start, const QByteArray& bytes) {
        if (instant) {
            ArriveAt(start, bytes);
            return;
        }
        for (qsizetype i = 0; i < bytes.size(); ++i)
            ArriveAt(start + LineMicros(settings, i + 1), bytes.mid(i, 1));
    }
    // A device that answers each request in turn: `answer` gives its reply (empty: none),
    // `delay` (by the request's index) how long after the request is on the wire the reply
    // starts, never before the device's previous reply is out; replies come at the line rate.
    // A late reply so stays on the line across the exchanges after it. `lateness` gets, for
    // each request, when its reply began after the request was on the wire (-1: none).
    void AnswerInTurn(std::function<QByteArray(const QByteArray& request)> answer,
                      std::function<Micros(qsizetype index)> delay) {
        deviceBusyUntil_ = 0;
        lateness.clear();
        responder = [this, answer = std::move(answer), delay = std::move(delay)](const QByteArray& request) {
            const QByteArray reply = answer(request);
            if (reply.isEmpty()) {
                lateness.append(-1);
                return QByteArray();
            }
            const Micros requestDone = OutputDoneAt();
            const Micros start = std::max(requestDone + delay(sent.size() - 1), deviceBusyUntil_);
            deviceBusyUntil_ = start + (instant ? 0 : LineMicros(settings, reply.size()));
            lateness.append(start - requestDone);
            ArriveAtLineRate(start, reply);
            return QByteArray();
        };
    }
    QList<Micros> lateness;

    // The line goes away at `at` (an adapter pulled out): the port closes itself, whatever
    // was on its way is lost.
    void LoseLineAt(Micros at) {
        clock.At(at, [this] { SetPortOpen(false); });
    }
    // When the last byte handed to Output is on the wire.
    Micros OutputDoneAt() const { return outputBusyUntil_; }

    FakeClock clock;

    int commPort = 1;
    QString settings = QStringLiteral("9600,n,8,1");
    int inputLen = 0;
    bool open = false;
    bool failOpen = false;
    bool rejectSettings = false;
    QList<int> missingPorts;
    int openCount = 0;
    int setSettingsCalls = 0;

    // Line timing.
    bool instant = false;            // no line time at all: sent at once, replies at once
    bool driverTakesOutput = false;  // reports its output sent at once (a driver that buffers
                                     // it), while the bytes still take their line time
    Micros replyDelay = 0;           // the device starts its reply this long after the request
    bool replyAtLineRate = false;    // replies come a character time per byte, not whole

    QList<QByteArray> sent;      // every frame handed to Output while open
    QList<Micros> onWire;        // for each, when its last byte was on the wire
    QList<QByteArray> replies;   // answers to the next frames, in order
    QByteArray rx;               // bytes waiting to be read
    std::function<QByteArray(const QByteArray&)> responder;
    int waitCalls = 0;
    int inputCalls = 0;

private:
    Micros outputBusyUntil_ = 0;
    Micros deviceBusyUntil_ = 0;
    int generation_ = 0;
};

}  // namespace varnex::test
