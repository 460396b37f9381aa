// The parameter-register window's rules without the window: reply data, table rows and
// characters. (Its exception texts are checked through the window.)

#include <gtest/gtest.h>

#include "parameters/para_reg.h"

namespace varnex {
namespace {

// Checks how raw reply bytes become table rows, one stage at a time: cutting the register data out
// of a reply frame, turning that data into rows, and mapping one byte to one character. Inputs are
// hex strings decoded to bytes, and the expected results are literals. No test feeds one stage's
// output into the next, so a failure points at a single stage.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

TEST(ParaRegRender, RowsShowHexUnsignedDecimalAndCharacters) {
    struct Case {
        const char* what;
        const char* data;
        int count;
        int row;
        ParaRegRow expected;
    };
    // Registers are read high byte first, two bytes to a row: in 000500C8 row 1 is 00C8, or 200,
    // shown as a placeholder for 00 and È for C8. A lone last byte yields hex only, and {} stands
    // for a row left at its defaults.
    const Case cases[] = {
        {"small value", "000500C8", 2, 0, {"0005", " 5", QStringLiteral("□□")}},
        {"high code", "000500C8", 2, 1, {"00C8", " 200", QStringLiteral("□È")}},
        {"mid value", "1234", 1, 0, {"1234", " 4660", QStringLiteral("□4")}},
        {"never negative", "FFFF", 1, 0, {"FFFF", " 65535", QStringLiteral("ÿÿ")}},
        {"two letters", "434C", 1, 0, {"434C", " 17228", "CL"}},
        {"zero", "0000", 1, 0, {"0000", " 0", QStringLiteral("□□")}},
        {"markup stays text", "3C62", 1, 0, {"3C62", " 15458", "<b"}},
        {"half a register", "123456", 2, 1, {"56", "", ""}},
        {"past the data", "1234", 3, 1, {}},
        {"past the count", "12345678", 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParaRegTable table = ParaRegRender(Hex(c.data), c.count);
        EXPECT_EQ(table[static_cast<std::size_t>(c.row)], c.expected);
    }
}

TEST(ParaRegRender, CountsOutsideTheTableCannotOverrunIt) {
    QByteArray data;
    // The casts select the overload that appends one byte; a bare 0 could also convert to a null
    // pointer. Register i holds the value i, so row 9 must read 0009.
    for (int i = 0; i < 12; ++i) data.append(static_cast<char>(0)).append(static_cast<char>(i));
    const ParaRegTable twelve = ParaRegRender(data, 12);
    EXPECT_EQ(twelve[9].hex, QStringLiteral("0009"));
    // The data still holds twelve registers here, so the empty table comes from the count alone.
    for (int count : {0, -1, -32768}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(ParaRegRender(data, count), ParaRegTable{});
    }
}

TEST(ParaRegReplyData, TakesTheByteCountButNeverTheCrc) {
    struct Case {
        const char* frame;
        const char* data;
    };
    // The third byte is the byte count and the data follows it. In 07030A0005AAAA it claims 10,
    // but 7 bytes less 3 leading and 2 CRC bytes leave 2, giving 0005.
    const Case cases[] = {
        {"0703040005 00C8AAAA", "000500C8"},
        {"0703020005AAAA", "0005"},
        {"07030A0005AAAA", "0005"},   // byte count beyond the frame
        {"0703000005AAAA", ""},       // byte count 0
        {"07030200", ""},             // shorter than any reply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(ParaRegReplyData(QByteArray::fromHex(QByteArray(c.frame).replace(' ', ""))),
                  Hex(c.data));
    }
}

TEST(ParaRegCharacter, ControlsAndUndefinedBytesBecomeVisiblePlaceholders) {
    struct Case {
        int code;
        QString text;
    };
    const Case cases[] = {
        {0x00, QStringLiteral("□")}, {0x0A, QStringLiteral("□")}, {0x0D, QStringLiteral("□")},
        {0x1F, QStringLiteral("□")}, {0x7F, QStringLiteral("□")}, {0x81, QStringLiteral("□")},
        {0x8D, QStringLiteral("□")}, {0x9D, QStringLiteral("□")},
        {0x20, QStringLiteral(" ")}, {0x41, QStringLiteral("A")}, {0x26, QStringLiteral("&")},
        {0x80, QStringLiteral("€")}, {0x9F, QStringLiteral("Ÿ")}, {0xC4, QStringLiteral("Ä")},
        {0xDF, QStringLiteral("ß")}, {0xFF, QStringLiteral("ÿ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ParaRegCharacter(static_cast<quint8>(c.code)), c.text);
    }
    // No byte is shown as an invisible control, and the placeholder stands for the 32 C0
    // controls, DEL and the five undefined bytes only.
    int placeholders = 0;
    // The counter is an int because a quint8 would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const QString text = ParaRegCharacter(static_cast<quint8>(code));
        // This check is fatal because at(0) below needs a character to be there.
        ASSERT_EQ(text.size(), 1) << code;
        EXPECT_NE(text.at(0).category(), QChar::Other_Control) << code;
        if (text.at(0) == ParaRegPlaceholder) ++placeholders;
    }
    EXPECT_EQ(placeholders, 38);
}

}  // namespace
}  // namespace varnex
