// The device's Modbus RTU slave: function codes 3 and 16, exception replies, command words.

#include "sim/device.h"

namespace varnex::sim {

namespace {

// Answers one Modbus RTU frame as a bus slave. ReceiveModbus tests length, CRC, address and shape
// in that order, then draws the faults, and only then reads registers or hands a write to
// WriteRegisters or ExecuteCommand. Those two return an exception code, 0 for success, which
// ReceiveModbus turns into the reply that goes to Finish. Parameters live in params_, and
// calibration needs two commands in order, linked by unlocked_.
int Word(const QByteArray& f, int i) {
    return (static_cast<quint8>(f[i]) << 8) | static_cast<quint8>(f[i + 1]);
}

QByteArray ExceptionFrame(int slave, int function, int code) {
    QByteArray f;
    f.append(static_cast<char>(slave));
    f.append(static_cast<char>(function | 0x80));
    f.append(static_cast<char>(code));
    return WithCrc(f);
}

// 8002 is left out, so a write to it takes the ordinary parameter path through WriteRegisters.
bool IsCommandRegister(int reg) { return reg >= 8000 && reg <= 8006 && reg != 8002; }

}  // namespace

std::optional<Reply> Device::ReceiveModbus(Request& q) {
    const QByteArray& f = q.raw;
    if (f.size() < 4) {
        q.status = RequestStatus::Malformed;
        return std::nullopt;
    }
    if (!CrcOk(f)) {
        q.status = RequestStatus::BadCheck;
        return std::nullopt;
    }
    q.slave = static_cast<quint8>(f[0]);
    q.function = static_cast<quint8>(f[1]);
    // Address, function, two words and the CRC make 8 bytes; in a shorter frame start and count
    // stay -1.
    if (f.size() >= 8) {
        q.start = Word(f, 2);
        q.count = Word(f, 4);
    }
    // Seven bytes precede the data and two CRC bytes follow it: an 11-byte frame holds 2 data
    // bytes, one register.
    if (q.function == 16 && f.size() >= 9) {
        q.byteCount = static_cast<quint8>(f[6]);
        q.data = f.mid(7, f.size() - 9);
    }
    // Slave address 0 is the broadcast: writes are carried out, nothing is answered.
    const bool broadcast = q.slave == 0;
    if (!broadcast && q.slave != address_) {
        q.status = RequestStatus::OtherAddress;
        return std::nullopt;
    }
    // Tested after the address, so an odd frame for another slave still counts as OtherAddress.
    // Other function codes pass here at any length and get exception 1 below.
    if ((q.function == 3 && f.size() != 8) || (q.function == 16 && f.size() < 9)) {
        q.status = RequestStatus::Malformed;
        return std::nullopt;
    }

    // Called once, and only for a request that passed the checks above, because each call advances
    // the counters of the matching faults.
    const QList<Fault> faults = TakeFaults(q);
    int exception = 0;
    for (const Fault& fault : faults) {
        if (fault.kind == FaultKind::NoReply) {
            q.status = RequestStatus::Silent;
            q.faults.append(QString::fromLatin1(FaultName(fault.kind)));
            return std::nullopt;
        }
        if (fault.kind == FaultKind::Exception && !exception) exception = fault.exceptionCode;
    }
    if (exception) q.faults.append(QString::fromLatin1(FaultName(FaultKind::Exception)));

    QByteArray reply;
    if (!exception) {
        if (q.function == 3) {
            // 125 registers give 250 data bytes, which still fit the one-byte length field of the
            // reply.
            if (q.count < 1 || q.count > 125) {
                exception = 3;
            } else {
                // The pass advances before the loop, so the whole reply shows the new values.
                // Start 996 with count 4 ends at 999 and does not advance it.
                if (q.start <= 1000 && q.start + q.count > 1000) NextPass();
                QByteArray data;
                for (int reg = q.start; reg < q.start + q.count && !exception; ++reg) {
                    const auto v = HoldingRegister(reg);
                    if (!v) {
                        // One missing register fails the whole read; no partial data is sent.
                        exception = 2;
                        break;
                    }
                    data.append(static_cast<char>(*v >> 8));
                    data.append(static_cast<char>(*v & 0xFF));
                }
                if (!exception) {
                    reply.append(static_cast<char>(q.slave));
                    reply.append(static_cast<char>(3));
                    reply.append(static_cast<char>(data.size()));
                    reply.append(data);
                }
            }
        } else if (q.function == 16) {
            if (IsCommandRegister(q.start)) {
                // Command words are taken from the first register whatever quantity and byte
                // count say, so a word sent as "quantity 2, byte count 4" with two bytes counts.
                exception = q.data.size() >= 2 ? ExecuteCommand(q.start, q.data.left(2)) : 3;
            } else if (q.count < 1 || q.count > 123 || q.byteCount != 2 * q.count ||
                       q.data.size() != q.byteCount) {
                exception = 3;
            } else {
                exception = WriteRegisters(q.start, q.data, q.count);
            }
            // A write is confirmed with its own address, function, start and quantity under a
            // fresh CRC.
            if (!exception) reply = WithCrc(f.left(6));
        } else {
            exception = 1;
        }
    }
    if (exception) {
        q.exception = exception;
        reply = ExceptionFrame(q.slave, q.function, exception);
    } else if (q.function == 3) {
        reply = WithCrc(reply);
    }
    // This comes after execution, so a broadcast write has already taken effect.
    if (broadcast) {
        q.status = RequestStatus::Silent;
        return std::nullopt;
    }
    q.status = RequestStatus::Answered;
    return Finish(q, reply, faults);
}

// Checks every register before storing the first, so a refused write changes nothing. The caller
// must have made sure that data holds 2 * quantity bytes.
int Device::WriteRegisters(int start, const QByteArray& data, int quantity) {
    for (int i = 0; i < quantity; ++i) {
        const int reg = start + i;
        if (!HasParameter(reg)) return 2;
        const int v = (static_cast<quint8>(data[2 * i]) << 8) | static_cast<quint8>(data[2 * i + 1]);
        if (reg == 3015 && !(v == 0 || (v >= 3 && v <= 90))) return 3;
        if (reg == 3016 && v > 8) return 3;
        if (reg == 3017 && v > 2) return 3;
    }
    for (int i = 0; i < quantity; ++i) {
        const int v = (static_cast<quint8>(data[2 * i]) << 8) | static_cast<quint8>(data[2 * i + 1]);
        params_[start + i] = static_cast<quint16>(v);
    }
    return 0;
}

int Device::ExecuteCommand(int reg, const QByteArray& word) {
    if (reg == 8000) {
        if (word != unlockWord_) return 3;
        unlocked_ = true;
        return 0;
    }
    if (reg == 8001) {
        if (word != "ca" || !unlocked_) return 3;
        // One unlock serves one calibration; the next needs the word at 8000 again.
        unlocked_ = false;
        calibration_ = true;
        ++counters_.calibrations;
        return 0;
    }
    // Every other command register withdraws the unlock, even when its word is then refused.
    unlocked_ = false;
    if (reg == 8003 && word == "fa") {
        ApplyDefaults(true);
        ++counters_.factoryResetsAll;
        return 0;
    }
    if (reg == 8004 && word == "FS") {
        ApplyDefaults(false);
        ++counters_.factoryResets;
        return 0;
    }
    if (reg == 8005 && word == "TE") {
        StartSelfTest(false);
        ++counters_.selfTests;
        return 0;
    }
    if (reg == 8006 && word == "CL") {
        ClearAlarms();
        ++counters_.alarmClears;
        return 0;
    }
    return 3;
}

}  // namespace varnex::sim
