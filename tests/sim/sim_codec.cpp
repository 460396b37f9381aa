/*
 * Computes and verifies the two checks a frame can carry, a CRC and a character sum, and turns
 * line settings into text and back. CrcOk rebuilds the frame with WithCrc and compares, while
 * QvxSumOk just adds up everything, because QvxCheck picks characters that complete the sum. No
 * state is kept between calls.
 */
#include "sim/sim_codec.h"

#include <QStringList>

namespace varnex::sim {

quint16 Crc16(const QByteArray& data) {
    quint16 crc = 0xFFFF;
    for (char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

QByteArray WithCrc(const QByteArray& frame) {
    const quint16 crc = Crc16(frame);
    QByteArray out = frame;
    out.append(static_cast<char>(crc & 0xFF));
    out.append(static_cast<char>(crc >> 8));
    return out;
}

bool CrcOk(const QByteArray& frame) {
    if (frame.size() < 3) return false;
    return WithCrc(frame.left(frame.size() - 2)) == frame;
}

// `c` is what the sum lacks to a multiple of 256. For "&" alone the sum is 38 and c is 218, giving
// "KK" and character 68, "KKD": 75 + 75 + 68 = 218. The ranges keep the last character between 65
// and 122, so it is always printable.
QByteArray QvxCheck(const QByteArray& throughAmpersand) {
    int sum = 0;
    for (char c : throughAmpersand) sum += static_cast<quint8>(c);
    const int c = (256 - sum % 256) % 256;
    // Each lead-in plus the offset of its last character adds up to 0 modulo 256.
    if (c <= 56) return QByteArray("dZ") + static_cast<char>(c + 66);
    if (c <= 110) return QByteArray("zz") + static_cast<char>(c + 12);
    if (c <= 160) return QByteArray("(") + static_cast<char>(c - 40);
    if (c <= 214) return QByteArray("00") + static_cast<char>(c - 96);
    return QByteArray("KK") + static_cast<char>(c - 150);
}

bool QvxSumOk(const QByteArray& frame) {
    int sum = 0;
    for (char c : frame) sum += static_cast<quint8>(c);
    return sum % 256 == 0;
}

QString Line::ToString() const {
    return QStringLiteral("%1,%2,%3,%4").arg(baud).arg(QChar::fromLatin1(parity)).arg(dataBits).arg(stopBits);
}

std::optional<Line> ParseLine(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    bool ok = false;
    Line line;
    line.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || line.baud <= 0) return std::nullopt;
    const QString p = parts[1].trimmed().toLower();
    // The length test is needed because contains() looks for a substring: an empty text or "ne"
    // would otherwise pass.
    if (p.size() != 1 || !QStringLiteral("neoms").contains(p)) return std::nullopt;
    line.parity = p[0].toLatin1();
    line.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || line.dataBits < 5 || line.dataBits > 8) return std::nullopt;
    line.stopBits = parts[3].trimmed().toInt(&ok);
    if (!ok || (line.stopBits != 1 && line.stopBits != 2)) return std::nullopt;
    return line;
}

}  // namespace varnex::sim
