#pragma once

// The simulated Varnex device: one device of type 1..10 with its registers, QVX replies,
// live measurements, alarms, self test, a request log and fault injection.
//
// In-process use (fast tests):
//
//     #include "sim/device.h"
//     #include "sim/sim_serial_port.h"
//
//     varnex::sim::Device device({.type = 1, .address = 5,
//                                 .protocol = varnex::sim::Protocol::Modbus,
//                                 .baud = 9600, .parity = 'e'});
//     varnex::sim::SimSerialPort port(device);   // a varnex::SerialPort; keep device alive
//     port.SetInstant(true);                      // optional: no line timing
//     ... hand `port` to the code under test (settings "9600,e,8,1") ...
//     device.Log();                               // every frame the device received
//     device.AddFault("noreply,times=1");            // or a Fault struct
//
// The device only knows the wire: it answers what it receives and nothing links it to the
// program's own code, so the tests check the program against an independent peer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "sim/sim_codec.h"

namespace varnex::sim {

enum class Protocol { Modbus, Qvx };

struct DeviceConfig {
    int type = 1;                          // DeviceTypeCode 1..10
    int address = 5;                       // bus address 0..255 (the device's own menu: 0, 3..90)
    Protocol protocol = Protocol::Modbus;
    int baud = 9600;                       // Modbus: 1200, 2400, ... 115200; QVX: always 9600
    char parity = 'e';                     // Modbus: 'n', 'e' or 'o' (8 data bits, 1 stop bit)
};
// Empty when the device can be built like this, otherwise why not.
QString CheckConfig(const DeviceConfig& config);

enum class FaultKind {
    NoReply,       // the request is not taken (not executed) and nothing is sent
    BadCheck,      // Modbus: CRC high byte inverted; QVX: last check character changed
    TrailingByte,  // one byte (`byte`) after the reply
    ShortReply,    // the reply cut to `keep` bytes (-1: without its last byte)
    Exception,     // Modbus: exception `exceptionCode` instead of executing the request
    SlowReply,     // the reply starts `delayMs` later than usual
    Garbage,       // `bytes` sent in place of the reply (the request is still executed)
};

struct Fault {
    FaultKind kind = FaultKind::NoReply;
    int reg = -1;          // Modbus: only requests whose register range holds `reg`; -1 all
    QString command;       // QVX: only commands that begin with this text; empty all
    // Only requests of this protocol (a device that has switched may fall silent in the new
    // one); nothing: either.
    std::optional<Protocol> protocol;
    int skip = 0;          // let this many matching requests pass unharmed first
    int times = -1;        // then harm this many; -1 for ever
    int exceptionCode = 4;
    int delayMs = 1500;
    quint8 byte = 0x00;
    int keep = -1;
    QByteArray bytes = QByteArray("\x55\xAA\x13\x37\x00\xFF", 6);
};
const char* FaultName(FaultKind kind);
// "kind[,key=value...]": kinds noreply, badcrc (or badcheck), trailing, short, exception, slow,
// garbage; keys reg, cmd, protocol (modbus or qvx), skip, times, code, ms, byte (hex), keep, hex
// (bytes in hex). "short,keep=0" carries the request out and loses its whole reply.
std::optional<Fault> ParseFault(const QString& spec, QString* error = nullptr);

enum class RequestStatus {
    Answered,      // taken and answered (the reply may have been harmed by a fault)
    Silent,        // taken, no reply: broadcast, or a NoReply fault
    OtherAddress,  // well formed, for another bus address
    BadCheck,      // Modbus CRC or QVX check characters wrong
    Malformed,     // not a request of the device's protocol
    LineMismatch,  // sent with line settings the device does not use: garbled on the line
};
const char* StatusName(RequestStatus status);

// One frame as the device received it, decoded.
struct Request {
    int seq = 0;
    Protocol protocol = Protocol::Modbus;
    RequestStatus status = RequestStatus::Malformed;
    QByteArray raw;
    // Modbus
    int slave = -1;
    int function = -1;
    int start = -1;
    int count = -1;             // register quantity as sent
    int byteCount = -1;         // function 16
    QByteArray data;            // function 16 data bytes as sent
    int exception = 0;          // exception code sent back, 0 for none
    // QVX
    QString command;            // e.g. ":IDNM?"
    QString payload;            // reply payload, before faults
    QByteArray reply;           // bytes that went back on the wire (after faults)
    QStringList faults;         // faults applied to this request
    QString ToString() const;   // one line for logs, e.g. "FC3 slave 5 9800+10 -> answered"
};

struct Reply {
    QByteArray bytes;
    int extraDelayMs = 0;
    Line line;                  // the device's line settings while it sends the reply
};

class Device {
public:
    explicit Device(const DeviceConfig& config = {});

    // Identity and interface.
    int Type() const { return type_; }
    QString ModbusIdentity() const;        // "Dorvan-T8X-1"
    QString QvxName() const;               // "DORVAN" = ":IDNM?" "DOR" + ":IDNV?" "VAN"
    // Another identity over both protocols (registers 9800.., ":IDNM?" and ":IDNV?"); the
    // registers and replies stay those of the built type. Empty texts: the type's own again.
    void SetIdentity(const QString& modbusIdentity, const QString& qvxName);
    // The identity texts of type 1..10.
    static QString TypeIdentity(int type);
    static QString TypeQvxName(int type);
    int Address() const { return address_; }
    Protocol CurrentProtocol() const { return protocol_; }
    int Baud() const { return baud_; }
    char Parity() const { return parity_; }
    Line CurrentLine() const;              // Modbus: baud,parity,8,1; QVX: 9600,e,7,1
    // Changes the interface at once (registers 3015..3017 follow).
    void SetInterface(int address, Protocol protocol, int baud = 9600, char parity = 'e');

    // Parameter registers 3001..3030 of the type.
    bool HasParameter(int reg) const { return params_.count(reg) != 0; }
    std::optional<quint16> Parameter(int reg) const;
    bool SetParameter(int reg, quint16 value);  // false when the type lacks the register
    void RemoveParameter(int reg);              // from then on exception 2 / QVX "?"
    // Sets a parameter register, adding it when the device lacks it (3001..3030 only).
    bool PutParameter(int reg, quint16 value);
    const std::map<int, quint16>& Parameters() const { return params_; }
    void RestoreDefaults(bool withInterface);   // "FS" / "fa"; the factory interface is the built one

    // Measurement records (rows 0..8 at 1000 + 4 * row).
    struct Record {
        float value = 0;
        quint16 status = 0;
        quint16 description = 0;
    };
    Record MeasurementRecord(int row) const;
    void OverrideRecord(int row, std::optional<float> value, std::optional<quint16> status = {},
                        std::optional<quint16> description = {});
    void ClearOverrides();
    void ClearOverride(int row);  // the row shows live values again
    int Pass() const { return pass_; }
    void NextPass() { ++pass_; }  // new live values; done by a read of 1000 or a new QVX pass

    // Alarms, self test, calibration.
    // 0x100, 0x200, 0x400, 0x500; 0 hands the row back to the device's own limits (type 9: row 2
    // alarms when the string voltage leaves UBattL..UBattH, registers 3007 and 3005).
    void SetRecordAlarm(int row, quint16 alarmBits);
    void SetQvxAlarm(int number, const QString& text);        // ":ALM? n" then answers `text`
    // Both protocols at once: the row's alarm bits, and under QVX the alarm of the row's number
    // (row + 1), its text the operating value of that number with "<" for "=" ("Re< 1234kO").
    // Bits 0 clear both.
    void SetRowAlarm(int row, quint16 alarmBits);
    void RaiseInsulationAlarm();     // resistance falls to ~42 kOhm, row 0 alarm, QVX alarms 1, 2
    void ClearAlarms();              // "CL" / ":ALMCL"
    int PendingQvxAlarms() const { return static_cast<int>(qvxAlarms_.size()); }
    quint16 RecordAlarm(int row) const;
    void StartSelfTest(bool external = false);                // "TE" / ":TESTI": internal
    void EndSelfTest();
    // A self test that runs until EndSelfTest.
    void HoldSelfTest(bool external);
    bool SelfTestRunning() const;
    void SetSelfTestDuration(int milliseconds) { selfTestMs_ = milliseconds; }
    // The device's own time (a self test's end); the steady clock unless a port on another clock
    // sets it. Empty: the steady clock again.
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Now now) { now_ = std::move(now); }
    bool CalibrationMode() const { return calibration_; }
    void SetCalibrationUnlockWord(const QByteArray& word) { unlockWord_ = word.left(2); }
    QByteArray CalibrationUnlockWord() const { return unlockWord_; }

    // QVX: how many operating values the device lists (":BTRN?"; ":BTR? n" beyond them answers
    // "stop 0"); -1, the default, is the type's whole list.
    void SetQvxOperatingValueCount(int count) { qvxValueCount_ = count; }
    int QvxOperatingValueCount() const;

    struct Counters {
        int alarmClears = 0;
        int selfTests = 0;
        int factoryResets = 0;      // without interface
        int factoryResetsAll = 0;   // with interface
        int calibrations = 0;
    };
    const Counters& Commands() const { return counters_; }

    // QVX: answer `payload` to exactly this command text (":TRSH? 8") in place of the device's
    // own answer; the device then does not carry the command out. Stays until dropped.
    void SetQvxReply(const QString& command, const QString& payload) { qvxReplies_[command] = payload; }
    void DropQvxReply(const QString& command) { qvxReplies_.erase(command); }
    void ClearQvxReplies() { qvxReplies_.clear(); }

    // Faults and the request log.
    void AddFault(const Fault& fault) { faults_.append(ActiveFault{fault, 0}); }
    // The same from a spec as ParseFault reads it ("noreply,times=1"); false for a bad spec.
    bool AddFault(const QString& spec) {
        const std::optional<Fault> fault = ParseFault(spec);
        if (fault) AddFault(*fault);
        return fault.has_value();
    }
    void ClearFaults() { faults_.clear(); }
    const QList<Request>& Log() const { return log_; }
    QList<Request> AnsweredRequests() const;
    void ClearLog() { log_.clear(); }

    // The wire. `frame` is one complete frame: under Modbus the bytes between two silent
    // intervals, under QVX one line through its LF. `lineOk` is false when the sender's UART
    // does not agree with the device's (the frame is then garbled and only logged). Returns the
    // reply, or nothing for silence. Changes of the interface take effect after the reply.
    std::optional<Reply> Receive(const QByteArray& frame, bool lineOk = true);

private:
    std::chrono::steady_clock::time_point TimeNow() const;
    struct ActiveFault {
        Fault fault;
        int seen = 0;
    };
    struct Interface {
        int address;
        Protocol protocol;
        int baud;
        char parity;
    };

    void ApplyDefaults(bool withInterface);
    Interface InterfaceFromParameters() const;
    // The device's live address and line follow registers 3015 to 3017.
    void TakeInterfaceFromParameters();
    void StoreInterface(const Interface& iface);
    std::optional<quint16> HoldingRegister(int reg) const;
    double LiveValue(int row) const;
    bool RowUsed(int row) const;
    // The alarm bits of a row: set by SetRecordAlarm, else what the device's own limits give.
    quint16 AlarmBits(int row, double value) const;
    int ResistanceOhms() const;

    // Faults: the matching ones for this request (advances their counters).
    QList<Fault> TakeFaults(const Request& request);
    std::optional<Reply> Finish(Request& request, QByteArray reply, const QList<Fault>& faults);

    std::optional<Reply> ReceiveModbus(Request& request);
    // Executes a function-16 write; returns the exception code (0 for success).
    int WriteRegisters(int start, const QByteArray& data, int quantity);
    int ExecuteCommand(int reg, const QByteArray& word);

    std::optional<Reply> ReceiveQvx(Request& request);
    QString QvxAnswer(const QString& command);
    QString QvxOperatingValue(int number) const;
    QString QvxReadIndex(int index) const;
    bool QvxWriteIndex(int index, const QString& value);

    int type_;
    QString identity_;  // set by SetIdentity; empty: the type's own
    QString qvxName_;
    DeviceConfig factory_;
    int address_;
    Protocol protocol_;
    int baud_;
    char parity_;
    std::map<int, quint16> params_;
    std::map<int, Record> overrides_;  // fields set by OverrideRecord, masks below
    std::map<int, int> overrideMask_;
    std::map<int, quint16> recordAlarms_;
    std::map<int, QString> qvxAlarms_;
    bool insulationFault_ = false;
    int pass_ = 0;
    int lastQvxRow_ = 0;
    int qvxValueCount_ = -1;
    bool selfTestExternal_ = false;
    std::optional<std::chrono::steady_clock::time_point> selfTestEnd_;
    Now now_;
    int selfTestMs_ = 3000;
    bool unlocked_ = false;
    bool calibration_ = false;
    QByteArray unlockWord_ = "CA";
    int qvxSelected_ = 0;  // index chosen by ":CAN n"
    std::map<QString, QString> qvxReplies_;
    Counters counters_;
    QList<ActiveFault> faults_;
    QList<Request> log_;
    int seq_ = 0;
};

}  // namespace varnex::sim
