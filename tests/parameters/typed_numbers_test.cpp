// Numbers typed into the limit, delay and address boxes, in the user's locale: a text that
// is a number goes out as that number (rounded to whole units, halves to even); a text that
// is a number only in part is refused with the box's range message and nothing goes out for
// it, under both protocols.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "parameter_window_fixture.h"
#include "support/locale_scope.h"

namespace varnex::test {
namespace {

RecordedBox Error(const char* text) { return {QString::fromUtf8(text), 16, QStringLiteral("Fehler")}; }

const char* const kRan3 = "Ungültiger Ansprechwert. Ran =  2... 500.";
const char* const kTab = "Ungültiger Ansprechwert. Tab = 0...99s.";
const char* const kZan = "Ungültiger Ansprechwert. Zan = 2...500k.";
const char* const kTein = "Ungültiger Ansprechwert. Tein = 0...10s.";
const char* const kUeber3 = "Ungültiger Ansprechwert. Ueberspg =  31... 1150.";
const char* const kAddress = "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)";

struct Case {
    const char* locale;
    int type;
    const char* control;
    const char* text;
    int written;          // -1: refused with `message`, nothing sent for the box
    const char* message;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.locale << " type " << c.type << " " << c.control << " = \"" << c.text << "\"";
}

// The same texts under both protocols.
const Case kCases[] = {
    // Read whole in the user's locale.
    {"de_DE", 3, "txtRWarnung", "11,5", 12, nullptr},
    {"de_DE", 3, "txtRWarnung", "10,5", 10, nullptr},
    {"de_DE", 3, "txtRWarnung", " 250 ", 250, nullptr},
    {"de_DE", 3, "txtTab", "7,9", 8, nullptr},
    {"de_DE", 3, "txtTein", "9,5", 10, nullptr},
    {"de_DE", 3, "txtUeberSpg", "1.000", 1000, nullptr},
    {"en_US", 3, "txtUeberSpg", "1,000", 1000, nullptr},
    {"de_DE", 1, "txtZWarnung", "7,9", 8, nullptr},
    // A point is a decimal point where the locale cannot read the text.
    {"de_DE", 3, "txtRWarnung", "11.5", 12, nullptr},
    {"de_DE", 3, "txtRWarnung", "10.5", 10, nullptr},
    {"en_US", 3, "txtRWarnung", "11.5", 12, nullptr},
    // Grouped thousands are thousands: out of range, not 2.
    {"de_DE", 3, "txtRWarnung", "2.505", -1, kRan3},
    {"de_DE", 1, "txtZWarnung", "2.505", -1, kZan},
    // A number only in part.
    {"en_US", 3, "txtRWarnung", "11,5", -1, kRan3},
    {"en_US", 3, "txtTab", "7,9", -1, kTab},
    {"en_US", 1, "txtZWarnung", "7,9", -1, kZan},
    {"de_DE", 3, "txtTab", "7,9s", -1, kTab},
    {"de_DE", 3, "txtTab", " 4 2", -1, kTab},
    {"de_DE", 3, "txtTab", "4 2s", -1, kTab},
    {"de_DE", 1, "txtZWarnung", "12abc", -1, kZan},
    {"de_DE", 3, "txtTein", "1,5,5", -1, kTein},
    {"de_DE", 3, "txtUeberSpg", "1.000 V", -1, kUeber3},
    // Out of range as a whole number.
    {"de_DE", 3, "txtTein", "10,5", -1, kTein},
};

// ---- Modbus -------------------------------------------------------------------------------

class ModbusTypedNumbers : public ParameterWindowTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ModbusTypedNumbers, WholeNumbersGoOutRoundedNumbersInPartAreRefused) {
    const Case& c = GetParam();
    LocaleScope locale(c.locale);
    ConnectAndOpen(c.type);
    ASSERT_NE(form, nullptr);
    const QString name = QString::fromLatin1(c.control);
    const DeviceParameter* row = FindParameter(name, c.type);
    ASSERT_NE(row, nullptr);
    const int reg = row->RegisterFor(c.type);
    const std::optional<quint16> before = device->Parameter(reg);
    form->TextBox(name)->setText(QString::fromUtf8(c.text));
    device->ClearLog();
    boxes.clear();
    form->cmdWritePara->click();

    std::optional<int> written;
    for (const auto& [r, value] : Writes())
        if (r == reg) written = value;
    if (c.written >= 0) {
        EXPECT_EQ(written, c.written);
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
    } else {
        EXPECT_EQ(written, std::nullopt);
        EXPECT_EQ(device->Parameter(reg), before);
        EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error(c.message)});
        EXPECT_EQ(WrittenRegisters().last(), 3028);  // the run went on
    }
}

INSTANTIATE_TEST_SUITE_P(InTheUsersLocale, ModbusTypedNumbers, ::testing::ValuesIn(kCases));

// The address goes out as the whole number, and the program talks to the address it wrote.
TEST_F(ParameterWindowTest, ModbusAddressTypedInTheLocale) {
    struct AddressCase {
        const char* locale;
        const char* text;
        int address;  // -1: refused
    };
    const AddressCase cases[] = {
        {"de_DE", "7,6", 8}, {"de_DE", "7,5", 8}, {"de_DE", "6,5", 6}, {"de_DE", "12", 12},
        {"en_US", "7,6", -1}, {"de_DE", "7x", -1}, {"de_DE", "7 5", -1},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        LocaleScope locale(c.locale);
        boxes.clear();
        ConnectAndOpen(3);
        form->TextBox("txtAdresse")->setText(QString::fromLatin1(c.text));
        device->ClearLog();
        form->cmdWritePara->click();
        if (c.address >= 0) {
            EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
            EXPECT_EQ(Writes().last(), (QPair<int, int>{3015, c.address}));
            EXPECT_EQ(device->Address(), c.address);
            EXPECT_EQ(state().DeviceAddress, c.address);
        } else {
            EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error(kAddress)});
            EXPECT_FALSE(WrittenRegisters().contains(3015));
            EXPECT_EQ(state().DeviceAddress, 5);
        }
        form->cmdClose_Click();
        ASSERT_TRUE(Closed());
    }
}

// ---- QVX ----------------------------------------------------------------------------------

// The QVX index of each box of the cases.
int QvxIndex(const char* control) {
    const std::pair<const char*, int> indices[] = {
        {"txtRWarnung", 1}, {"txtTab", 11}, {"txtTein", 9}, {"txtUeberSpg", 5}, {"txtZWarnung", 12},
    };
    for (const auto& [name, index] : indices)
        if (qstrcmp(name, control) == 0) return index;
    return -1;
}

// Under QVX the R limits have one message of their own.
const char* QvxMessage(const Case& c) {
    return c.message == kRan3 ? "Ungültiger Ansprechwert => Ran" : c.message;
}

class QvxTypedNumbers : public ParameterWindowTest, public ::testing::WithParamInterface<Case> {};

TEST_P(QvxTypedNumbers, WholeNumbersGoOutRoundedNumbersInPartAreRefused) {
    const Case& c = GetParam();
    LocaleScope locale(c.locale);
    Connect(c.type, {.type = c.type, .address = 5, .protocol = sim::Protocol::Qvx});
    Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
    form->TextBox(QString::fromLatin1(c.control))->setText(QString::fromUtf8(c.text));
    device->ClearLog();
    form->cmdWritePara->click();

    QStringList commands;
    for (const sim::Request& r : device->Log()) commands << r.command;
    const QString select = QStringLiteral(":CAN %1").arg(QvxIndex(c.control));
    if (c.written >= 0) {
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
        const qsizetype at = commands.indexOf(select);
        ASSERT_GE(at, 0) << commands.join(u' ').toStdString();
        EXPECT_EQ(commands.value(at + 1), QStringLiteral(":TRSH %1").arg(c.written));
    } else {
        EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error(QvxMessage(c))});
        EXPECT_FALSE(commands.contains(select)) << commands.join(u' ').toStdString();
        EXPECT_EQ(commands.value(commands.size() - 2), QStringLiteral(":CAN 13"));  // the run went on
    }
}

INSTANTIATE_TEST_SUITE_P(InTheUsersLocale, QvxTypedNumbers, ::testing::ValuesIn(kCases));

TEST_F(ParameterWindowTest, QvxAddressTypedInTheLocale) {
    struct AddressCase {
        const char* locale;
        const char* text;
        int address;  // -1: refused
    };
    // Under QVX an address must be whole.
    const AddressCase cases[] = {
        {"de_DE", "7,0", 7}, {"de_DE", "12", 12}, {"de_DE", "7,5", -1}, {"en_US", "7,0", -1}, {"de_DE", "7x", -1},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        LocaleScope locale(c.locale);
        boxes.clear();
        Connect(3, {.type = 3, .address = 5, .protocol = sim::Protocol::Qvx});
        Open();
        form->TextBox("txtAdresse")->setText(QString::fromLatin1(c.text));
        device->ClearLog();
        form->cmdWritePara->click();
        QStringList commands;
        for (const sim::Request& r : device->Log()) commands << r.command;
        if (c.address >= 0) {
            EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
            const qsizetype at = commands.indexOf(QStringLiteral(":CAN 14"));
            ASSERT_GE(at, 0);
            EXPECT_EQ(commands.value(at + 1), QStringLiteral(":TRSH %1").arg(c.address));
            EXPECT_EQ(device->Address(), c.address);
            EXPECT_EQ(state().DeviceAddress, c.address);
        } else {
            EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error(kAddress)});
            EXPECT_FALSE(commands.contains(QStringLiteral(":CAN 14")));
            EXPECT_EQ(state().DeviceAddress, 5);
        }
        form->cmdClose_Click();
        ASSERT_TRUE(Closed());
    }
}

}  // namespace
}  // namespace varnex::test
