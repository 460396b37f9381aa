#include "link/register_access.h"

#include <optional>

#include "common/app_state.h"
#include "common/conversions.h"
#include "link/modbus_link.h"
#include "platform/msgbox.h"
#include "platform/profile_file.h"

namespace varnex {

namespace {

// Write registers whose reply is not looked at: after the device has taken a new baud rate
// or parity its reply (if any) comes on the old line settings.
constexpr qint16 BaudRateRegister = 3016;
constexpr qint16 ParityRegister = 3017;

bool IsCrcTimeout(const QByteArray& result) { return result == MbResultCrcTimeout; }

// The data bytes of a good reply frame. The link hands back frames of at least five bytes; a
// byte count beyond the frame yields only the bytes before the CRC.
QByteArray ReplyDataBytes(const QByteArray& frame) {
    if (frame.size() < 5) return QByteArray(MbResultCrcTimeout);
    const qsizetype byteCount = static_cast<quint8>(frame[2]);
    return frame.mid(3, qMin<qsizetype>(byteCount, frame.size() - 5));
}

// The register data of a good reply frame: the data bytes when the byte count is above 2,
// otherwise the unsigned value of bytes 4 and 5 in decimal.
QByteArray ReplyData(const QByteArray& frame) {
    if (frame.size() < 5 || static_cast<quint8>(frame[2]) > 2) return ReplyDataBytes(frame);
    const int value = static_cast<quint8>(frame[3]) * 256 + static_cast<quint8>(frame[4]);
    return QByteArray::number(value);
}

// The value of a one-register result ("0" .. "65535"); nothing for result codes and data.
std::optional<quint16> RegisterValue(const QByteArray& result) {
    if (result.isEmpty() || result.size() > 5) return std::nullopt;
    for (const char c : result) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const int value = result.toInt();
    if (value > 65535) return std::nullopt;
    return static_cast<quint16>(value);
}

// Device texts are Windows-1252, every byte a character of its own, so an identity comes back
// byte for byte when it is stored in a parameter file (which is Windows-1252 too).
QString Text(const QByteArray& bytes) { return FromWindows1252(bytes); }

}  // namespace

std::optional<int> MbExceptionCode(const QByteArray& result) {
    const QByteArray prefix(MbResultExceptionPrefix);
    if (!result.startsWith(prefix)) return std::nullopt;
    const QByteArray digits = result.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 3) return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return digits.toInt();
}

QString MbExceptionDialogText(int code) {
    switch (code) {
        case 1: return QStringLiteral("Unzulässige Funktion");
        case 2: return QStringLiteral("Unzulässige Datenzugriff");
        case 3: return QStringLiteral("Unzulässige Datenwert");
        case 4: return QStringLiteral("Interner Fehler");
        case 5: return QStringLiteral("Annahmebestätigung (Antwort kommt zeitverzögert");
        case 6: return QStringLiteral("Anfrage nicht angenommen");
        default: return QString();
    }
}

static void ShowExceptionDialog(int code) {
    const QString text = MbExceptionDialogText(code);
    if (!text.isEmpty()) MsgBox(text, IconCritical, QString::fromLatin1(MbErrorTitle));
}

void MbCrcPrompt(LinkContext& link) {
    const QString text = QStringLiteral(
        "CRC-Fehler:\r\n\r\n"
        "Ok                ->  Programm fortsetzen\r\n"
        "Abbrechen  ->  Programm beenden");
    if (MsgBox(text, ButtonsOkCancel, QString::fromLatin1(MbErrorTitle)) != AnswerCancel) return;
    MsgBox(QStringLiteral("MODBUS RTU Monitor wird beendet!"), ButtonsOk, QStringLiteral("Hinweis"));
    MbLinkClosePort(link);
    MbLinkUnloadAllForms();
}

bool MbIsResultCode(const QByteArray& result) {
    return IsCrcTimeout(result) || MbExceptionCode(result).has_value();
}

namespace {

// The reply frame of a read, or its result code after the dialogs.
QByteArray ReadWithDialogs(LinkContext& link, qint16 startRegister, qint16 count) {
    const QByteArray result =
        MbLinkReadHoldingRegisters(link, link.state.DeviceAddress, startRegister, count);
    if (IsCrcTimeout(result)) {
        MbCrcPrompt(link);
        return result;
    }
    if (const std::optional<int> code = MbExceptionCode(result)) {
        // A missing register (code 2) is an expected answer: the parameter read uses it to
        // find the registers the device type lacks.
        if (*code != 2) ShowExceptionDialog(*code);
    }
    return result;
}

}  // namespace

QByteArray MbReadRegisters(LinkContext& link, qint16 startRegister, qint16 count) {
    const QByteArray result = ReadWithDialogs(link, startRegister, count);
    return MbIsResultCode(result) ? result : ReplyData(result);
}

QByteArray MbReadRegisterBytes(LinkContext& link, qint16 startRegister, qint16 count) {
    const QByteArray result = ReadWithDialogs(link, startRegister, count);
    return MbIsResultCode(result) ? result : ReplyDataBytes(result);
}

MbWriteOutcome MbWriteRegistersOutcome(LinkContext& link, qint16 startRegister, quint8 count, quint8 byteCount,
                                       const QByteArray& data) {
    const QByteArray result = MbLinkWriteMultipleRegisters(link, link.state.DeviceAddress,
                                                           startRegister, count, byteCount, data);
    if (startRegister == BaudRateRegister || startRegister == ParityRegister) return MbWriteOutcome::Written;
    if (IsCrcTimeout(result)) {
        MbCrcPrompt(link);
        return MbWriteOutcome::Unanswered;
    }
    if (const std::optional<int> code = MbExceptionCode(result)) {
        ShowExceptionDialog(*code);
        return MbWriteOutcome::Refused;
    }
    return MbWriteOutcome::Written;
}

bool MbWriteRegisters(LinkContext& link, qint16 startRegister, quint8 count, quint8 byteCount,
                      const QByteArray& data) {
    return MbWriteRegistersOutcome(link, startRegister, count, byteCount, data) == MbWriteOutcome::Written;
}

QString MbReadRegisterText(LinkContext& link, qint16 reg) {
    MbLinkOpenPort(link);
    const QByteArray result = MbReadRegisters(link, reg, 10);
    MbLinkClosePort(link);
    if (MbIsResultCode(result)) return Text(result);
    const qsizetype nul = result.indexOf('\0');
    return Text(nul < 0 ? result : result.left(nul));
}

QString MbReadSoftwareRegNr(LinkContext& link, qint16 reg) {
    const QByteArray result = MbReadRegisters(link, reg, 1);
    if (IsCrcTimeout(result)) return Text(result);
    return QStringLiteral("D") + Text(result);
}

QString MbReadVersionText(LinkContext& link, qint16 reg) {
    const QByteArray result = MbReadRegisters(link, reg, 1);
    const std::optional<quint16> value = RegisterValue(result);
    // Result codes (and anything else that is not one register's value) are shown as they
    // came, never converted.
    if (!value) return Text(result);
    QString number = FormatFixed(*value / 100.0, 2);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return QStringLiteral("V") + number;
}

QString MbReadDateText(LinkContext& link, qint16 reg) {
    QString parts[3];
    for (int i = 0; i < 3; ++i) {
        const QByteArray result = MbReadRegisters(link, static_cast<qint16>(reg + i), 1);
        if (IsCrcTimeout(result)) return Text(result);
        parts[i] = Text(result);
    }
    return parts[2] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[0];
}

}  // namespace varnex
