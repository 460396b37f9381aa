#pragma once

// Wire-level helpers of the simulated device: CRC-16/MODBUS, the QVX check characters and the
// line settings of a UART. Written independently of the program's link layer on purpose, so
// that the simulator checks the program instead of agreeing with it by construction.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace varnex::sim {

// CRC-16/MODBUS of `data` (init 0xFFFF, reflected polynomial 0xA001).
quint16 Crc16(const QByteArray& data);
// `frame` followed by its CRC, low byte first.
QByteArray WithCrc(const QByteArray& frame);
// True when the last two bytes are the CRC of the bytes before them (needs at least 3 bytes).
bool CrcOk(const QByteArray& frame);

// The two or three QVX check characters for a text that ends with "&".
QByteArray QvxCheck(const QByteArray& throughAmpersand);
// True when the character codes of `frame` add up to a multiple of 256.
bool QvxSumOk(const QByteArray& frame);

// One UART's line settings.
struct Line {
    int baud = 9600;
    char parity = 'e';  // 'n', 'e', 'o', 'm' or 's'
    int dataBits = 8;
    int stopBits = 1;

    // Bits on the wire per character: start, data, parity, stop.
    int BitsPerChar() const { return 1 + dataBits + (parity == 'n' ? 0 : 1) + stopBits; }
    // Line time of one character in microseconds.
    qint64 CharMicros() const { return baud > 0 ? (qint64{BitsPerChar()} * 1000000 + baud - 1) / baud : 0; }
    // What a receiver must agree on to read the characters (stop bits do not matter to it).
    bool Compatible(const Line& other) const {
        return baud == other.baud && parity == other.parity && dataBits == other.dataBits;
    }
    QString ToString() const;  // "9600,e,8,1"
};

// Reads "9600,e,8,1" (parity letter in either case). std::nullopt for anything a UART cannot
// be set to.
std::optional<Line> ParseLine(const QString& text);

}  // namespace varnex::sim
