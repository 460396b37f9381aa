#include "parameters/para_reg.h"

#include <QRegularExpression>
#include <optional>

#include "common/conversions.h"
#include "link/modbus_link.h"
#include "link/register_access.h"
#include "platform/profile_file.h"

namespace varnex {

namespace {

// A whole number typed as the program writes numbers: sign, digits, one "." and an exponent,
// blanks anywhere (TextToNumber skips them), nothing else. Rounded half to even; nothing when
// the text is no such number or the result lies outside min..max.
std::optional<qint32> WholeNumber(const QString& text, qint32 min, qint32 max) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString bare = text;
    bare.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
    if (!number.match(bare).hasMatch()) return std::nullopt;
    const std::optional<qint32> value = RoundToInteger<qint32>(TextToNumber(bare));
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::optional<qint16> StartRegister(const QString& text) {
    const auto start = WholeNumber(text, 0, ParaRegRegisterLimit - 1);
    if (!start) return std::nullopt;
    return static_cast<qint16>(*start);
}

ParaRegInput Failed(const char* message) {
    ParaRegInput input;
    input.error = QString::fromUtf8(message);
    return input;
}

}  // namespace

ParaRegInput CheckParaRegRead(const QString& startText, const QString& countText) {
    const std::optional<qint16> start = StartRegister(startText);
    const std::optional<qint32> count = WholeNumber(countText, 1, ParaRegRows);
    if (!start || !count) return Failed(InvalidParaRegMessage);
    ParaRegInput input;
    input.start = *start;
    input.count = static_cast<qint16>(*count);
    return input;
}

ParaRegInput CheckParaRegWrite(const QString& startText, const QString& countText,
                               const QString& valueText) {
    const std::optional<qint16> start = StartRegister(startText);
    if (!start || countText.isEmpty()) return Failed(InvalidParaRegMessage);
    // Signed and unsigned spellings of a 16-bit value are both taken: the table shows
    // registers unsigned, and -1 and 65535 are the same register content.
    const std::optional<qint32> value = WholeNumber(valueText, -32768, 65535);
    if (!value) return Failed(InvalidParaRegValueMessage);
    ParaRegInput input;
    input.start = *start;
    input.count = 1;
    input.value = static_cast<quint16>(*value & 0xFFFF);
    return input;
}

QString ParaRegExceptionText(int code, ParaRegAccess access) {
    if (access == ParaRegAccess::Write) {
        if (code == 2) return QStringLiteral("Unzulässiger Datenzugriff");
        if (code == 3) return QStringLiteral("Unzulässiger Datenwert");
    }
    const QString text = MbExceptionDialogText(code);
    if (!text.isEmpty()) return text;
    return QStringLiteral("Unbekannter Ausnahmecode ") + QString::number(code);
}

QByteArray ParaRegReplyData(const QByteArray& frame) {
    if (frame.size() < 5) return {};
    const qsizetype byteCount = static_cast<quint8>(frame[2]);
    return frame.mid(3, qMin(byteCount, frame.size() - 5));
}

ParaRegTable ParaRegRender(const QByteArray& data, int count) {
    ParaRegTable table;
    const int rows = qBound(0, count, ParaRegRows);
    for (int r = 0; r < rows; ++r) {
        const QByteArray bytes = data.mid(2 * r, 2);
        ParaRegRow& row = table[static_cast<std::size_t>(r)];
        row.hex = MbLinkBytesToHex(bytes);
        if (bytes.size() < 2) continue;
        const auto high = static_cast<quint8>(bytes[0]);
        const auto low = static_cast<quint8>(bytes[1]);
        row.decimal = NumberToText(static_cast<qint64>(high * 256 + low));
        row.characters = ParaRegCharacter(high) + ParaRegCharacter(low);
    }
    return table;
}

QString ParaRegCharacter(quint8 code) {
    const QString character = FromWindows1252(QByteArray(1, static_cast<char>(code)));
    // C0 controls, DEL, and the five bytes Windows-1252 leaves undefined (they come back as C1
    // controls) would print as nothing or disturb the label; the hex column tells which byte
    // stands there.
    if (character.at(0).category() == QChar::Other_Control) return QString(ParaRegPlaceholder);
    return character;
}

}  // namespace varnex
