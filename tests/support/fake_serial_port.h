#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "platform/serial_port.h"

namespace varnex::test {

// A scripted serial port: every Output() is recorded and answered by the next scripted reply
// (or by `responder` when set). Replies are readable at once. For link-layer tests that need
// exact bytes; device behaviour comes from the simulator.
class FakeSerialPort : public SerialPort {
public:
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
        open = value;
        return true;
    }
    void Output(const QByteArray& data) override {
        if (!open) return;
        sent.append(data);
        if (responder) {
            rx += responder(data);
        } else if (!replies.isEmpty()) {
            rx += replies.takeFirst();
        }
    }
    QByteArray Input() override {
        QByteArray out = rx;
        rx.clear();
        return out;
    }
    int InBufferCount() override { return rx.size(); }
    int OutBufferCount() override { return 0; }
    bool WaitForInput(int) override { return !rx.isEmpty(); }

    int commPort = 1;
    QString settings = QStringLiteral("9600,n,8,1");
    int inputLen = 0;
    bool open = false;
    bool failOpen = false;
    bool rejectSettings = false;
    QList<int> missingPorts;
    int openCount = 0;
    int setSettingsCalls = 0;

    QList<QByteArray> sent;      // every frame handed to Output while open
    QList<QByteArray> replies;   // answers to the next frames, in order
    QByteArray rx;               // bytes waiting to be read
    std::function<QByteArray(const QByteArray&)> responder;
};

}  // namespace varnex::test
