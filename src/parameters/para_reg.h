#pragma once

// The rules of the parameter-register window without the window: what the input boxes must
// hold, and how a read reply becomes the rows of the register table.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QtGlobal>
#include <array>

namespace varnex {

inline constexpr const char* InvalidParaRegMessage = "Ungültiges Parameter-Register.";
inline constexpr const char* InvalidParaRegValueMessage = "Ungültiger Registerwert.";

inline constexpr int ParaRegRows = 10;            // rows of the table, so the largest count
inline constexpr int ParaRegRegisterLimit = 10000;  // start registers lie below it

// The checked inputs of one click. `error` is the message of a failed check (nothing may be
// sent then); otherwise the numbers to send.
struct ParaRegInput {
    QString error;
    qint16 start = 0;
    qint16 count = 0;
    quint16 value = 0;  // the 16-bit pattern to write (-1 is 0xFFFF)
    bool ok() const { return error.isEmpty(); }
};

// Read: a start register 0..9999 and a count 1..10, both whole numbers as typed.
ParaRegInput CheckParaRegRead(const QString& startText, const QString& countText);
// Write: a start register 0..9999, a count box that is not empty (the write takes one register
// whatever it says) and a value -32768..65535.
ParaRegInput CheckParaRegWrite(const QString& startText, const QString& countText,
                               const QString& valueText);

// Which of the two buttons met an exception: their dialog texts differ for codes 2 and 3.
enum class ParaRegAccess { Read, Write };
// The "MODBUS-Fehler" text of an exception code; a generic text for codes without one.
QString ParaRegExceptionText(int code, ParaRegAccess access);

struct ParaRegRow {
    QString hex;         // four hexadecimal digits ("434C")
    QString decimal;     // unsigned, with its leading blank (" 17228")
    QString characters;  // the two bytes as characters, control characters as placeholders
    bool operator==(const ParaRegRow&) const = default;
};
using ParaRegTable = std::array<ParaRegRow, ParaRegRows>;

// The register data of a good read reply: the bytes after the byte count, as many as it says
// and never more than the frame holds before its CRC.
QByteArray ParaRegReplyData(const QByteArray& frame);
// The table for `count` registers from `data`, high byte first. Rows past the count stay
// empty, and so do rows the data do not reach; a row with only its high byte shows that byte
// in hex and nothing else, since it holds no value.
ParaRegTable ParaRegRender(const QByteArray& data, int count);
// What a control character shows in place of itself: a white square, which no byte of the
// code page stands for.
inline constexpr QChar ParaRegPlaceholder{0x25A1};
// One byte as a character of the ANSI code page (Windows-1252); control characters and the
// code page's undefined bytes become ParaRegPlaceholder.
QString ParaRegCharacter(quint8 code);

}  // namespace varnex
