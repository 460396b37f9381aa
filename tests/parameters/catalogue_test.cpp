// The parameter tables, checked as data: each table written out here as the device documents
// it, and compared with what the program walks.

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <map>

#include "parameters/parameter_catalogue.h"

namespace varnex {
namespace {

// Renders a type filter as the short text used in the expected table, so a mismatch prints
// readably. Only codes 1 to 10 are probed, so how the filter treats any other code doesn't show
// here; the lookups with codes 0 and 11 further down cover that. A filter holding 1 and 2 gives
// "1, 2", and one holding no code gives an empty text.
QString TypesText(const TypeFilter& types) {
    std::vector<int> codes;
    for (int code = 1; code <= 10; ++code)
        if (types.Has(code)) codes.push_back(code);
    if (codes.size() == 10) return QStringLiteral("all");
    // Nine of ten codes means exactly one is missing, so the loop below returns at the first code
    // the filter lacks. A filter without 9 therefore reads "all but 9" and not a list of nine
    // numbers.
    if (codes.size() == 9) {
        for (int code = 1; code <= 10; ++code)
            if (!types.Has(code)) return QStringLiteral("all but %1").arg(code);
    }
    QStringList list;
    for (int code : codes) list << QString::number(code);
    return list.join(QStringLiteral(", "));
}

// A batteryReg of 0 means the row uses the same register for every type it has. A nonzero one is
// appended as the register for type 9, as in "3005; type 9: 3001".
QString RegisterText(const DeviceParameter& row) {
    QString text = QString::number(row.reg);
    if (row.batteryReg) text += QStringLiteral("; type 9: %1").arg(row.batteryReg);
    return text;
}

// Describes which raw values a row's register takes. Limits and switches give a fixed text
// whatever their controls are, while choices and alarm words list each control with its code in
// row order, so a swapped code or a reordered option changes the text.
QString CodingText(const DeviceParameter& row) {
    switch (row.kind) {
    case ParamKind::Limit: return QStringLiteral("number");
    case ParamKind::Switch: return QStringLiteral("0, 1");
    case ParamKind::AlarmWord: {
        // For an alarm word the code is the bit's number counted from 1, the same numbering Bits()
        // produces for the expected side.
        QStringList bits;
        for (const ParamControl& c : row.controls) bits << QStringLiteral("%1=%2").arg(QLatin1String(c.name)).arg(c.code);
        return bits.join(QLatin1Char(' '));
    }
    case ParamKind::Choice: {
        QStringList options;
        for (const ParamControl& c : row.controls) options << QStringLiteral("%1=%2").arg(QLatin1String(c.name)).arg(c.code);
        return options.join(QLatin1Char(' '));
    }
    }
    // Reached only if kind holds none of the four enumerators. The switch has no default, and the
    // empty text then fails the comparison with the expected coding.
    return {};
}

QString ControlsText(const DeviceParameter& row) {
    QStringList names;
    for (const ParamControl& c : row.controls) names << QLatin1String(c.name);
    return names.join(QLatin1Char(' '));
}

// Builds the expected coding of one relay's alarm word: eleven bits, with the number padded to two
// digits in the control name and plain after the equals sign. Relay 1 and bit 3 give
// "chkR1_Bit_03=3". Each arg() fills the lowest placeholder left, so the relay, the padded number
// and the plain number must stay in this order.
QString Bits(int relay) {
    QStringList bits;
    for (int k = 1; k <= 11; ++k) bits << QStringLiteral("chkR%1_Bit_%2=%3").arg(relay).arg(k, 2, 10, QLatin1Char('0')).arg(k);
    return bits.join(QLatin1Char(' '));
}

// Compares the catalogue with the list below row by row. The position counts: row i must also
// carry the id whose value is i, so a new parameter has to go in at the same place in the
// enumeration, the catalogue and this list.
TEST(ParameterCatalogue, RowsMatchTheDevicesParameterTable) {
    struct Row {
        // Holds the complete list of control names joined by blanks, as ControlsText() returns it.
        // With nullptr the names aren't compared separately; the two alarm words use that, because
        // their coding text already contains all eleven names.
        const char* controls;  // the first control for choices and alarm words
        const char* types;
        const char* reg;
        // A QString and not a literal like the other columns, because the alarm word codings are
        // put together at run time by Bits().
        QString coding;
    };
    const QString bits1 = Bits(1), bits2 = Bits(2);
    const std::vector<Row> expected = {
        {"txtRWarnung", "all", "3005; type 9: 3001", "number"},
        {"txtRAlarm", "all", "3007; type 9: 3003", "number"},
        {"chkRWarnung", "1, 2", "3004", "0, 1"},
        {"chkRAlarm", "1, 2", "3006", "0, 1"},
        {"chkZe", "1, 2", "3022", "0, 1"},
        {"txtZWarnung", "1, 2", "3001", "number"},
        {"txtZAlarm", "1, 2", "3003", "number"},
        {"opt50Hz_1uF opt60Hz_10uF", "1, 2", "3023", "opt50Hz_1uF=500 opt60Hz_10uF=600"},
        {"opt50Hz_1uF opt60Hz_10uF opt20uF opt30uF opt40uF opt50uF", "8", "3023",
         "opt50Hz_1uF=1 opt60Hz_10uF=10 opt20uF=20 opt30uF=30 opt40uF=40 opt50uF=50"},
        {"optGENmode optDCmode", "10", "3023", "optGENmode=0 optDCmode=1"},
        {"chkUnterspg", "all but 9", "3008", "0, 1"},
        {"txtUnterSpg", "all but 9", "3009", "number"},
        {"chkUeberSpg", "all but 9", "3010", "0, 1"},
        {"txtUeberSpg", "all but 9", "3011", "number"},
        {"txtBattH", "9", "3005", "number"},
        {"txtBattL", "9", "3007", "number"},
        {"txtCrossH", "9", "3009", "number"},
        {"txtCrossL", "9", "3011", "number"},
        {"optAuto_08s optAuto_2s opt_08s opt_2s opt_8s", "9", "3029",
         "optAuto_08s=0 optAuto_2s=1 opt_08s=2 opt_2s=3 opt_8s=4"},
        {"chkMemory", "all", "3012", "0, 1"},
        {"optR1no optR1nc", "all", "3013", "optR1no=0 optR1nc=1"},
        {"optR2no optR2nc", "all", "3014", "optR2no=0 optR2nc=1"},
        {"txtAdresse", "all", "3015", "number"},
        {"optBaud0 optBaud1200 optBaud2400 optBaud4800 optBaud9600 optBaud19200 optBaud38400 optBaud57600 "
         "optBaud115200",
         "all", "3016",
         "optBaud0=0 optBaud1200=1 optBaud2400=2 optBaud4800=3 optBaud9600=4 optBaud19200=5 optBaud38400=6 "
         "optBaud57600=7 optBaud115200=8"},
        {"optNo optOdd optEven", "all", "3017", "optNo=0 optOdd=1 optEven=2"},
        {"txtTein", "all", "3018", "number"},
        {"txtTan", "all but 9", "3019", "number"},
        {"txtTan1", "9", "3019", "number"},
        {"txtTan2", "9", "3030", "number"},
        {"txtTab", "all", "3020", "number"},
        {"optSelfTestOff optSelfTest1h optSelfTest24h", "all", "3021",
         "optSelfTestOff=0 optSelfTest1h=1 optSelfTest24h=2"},
        {"chkAnkop", "all but 8", "3024", "0, 1"},
        {"chkCalTest", "all but 5", "3025", "0, 1"},
        {"chkStopMod", "all", "3026", "0, 1"},
        {nullptr, "all", "3027", bits1},
        {nullptr, "all", "3028", bits2},
    };
    const std::vector<DeviceParameter>& rows = ParameterCatalogue();
    // Stops the test on a different count, since the loop below indexes expected with the
    // positions of rows and would otherwise read past its end.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const DeviceParameter& row = rows[i];
        const Row& want = expected[i];
        // Names the row's controls in each failure, as the bare index would say little about which
        // parameter is wrong.
        SCOPED_TRACE(ControlsText(row).toStdString());
        EXPECT_EQ(static_cast<size_t>(row.id), i);
        // Compares addresses, not contents: Parameter() has to hand out the catalogue's own row,
        // found by its id.
        EXPECT_EQ(&Parameter(row.id), &row);
        // Without this guard a nullptr would be compared as an empty text and fail against the
        // eleven names of an alarm word.
        if (want.controls) {
            EXPECT_EQ(ControlsText(row), QLatin1String(want.controls));
        }
        EXPECT_EQ(TypesText(row.types), QLatin1String(want.types));
        EXPECT_EQ(RegisterText(row), QLatin1String(want.reg));
        EXPECT_EQ(CodingText(row), want.coding);
    }
}

// Walks the catalogue once per type and checks that the rows this type has use distinct registers
// within the block. It then checks that FindParameter() settles a control name shared by several
// rows through the type code.
TEST(ParameterCatalogue, EveryRegisterFromTheParameterBlockAndTheTypeDecidesSharedOnes) {
    // 3001 .. 3030 without 3002; a register serves two parameters only for different types.
    for (int type = 1; type <= 10; ++type) {
        // Starts empty for each type, because a register may well serve different types: 3023
        // holds the frequency for types 1 and 2, the capacitance for type 8 and the GEN/DC mode
        // for type 10.
        QList<int> seen;
        for (const DeviceParameter& row : ParameterCatalogue()) {
            if (!row.types.Has(type)) continue;
            // The register has to be resolved for the type and not read from row.reg. For type 9,
            // txtRWarnung moves from 3005 to 3001; with the plain value it would collide with
            // txtBattH, which sits at 3005 for that type.
            const int reg = row.RegisterFor(type);
            EXPECT_TRUE(reg >= 3001 && reg <= 3030 && reg != 3002) << reg;
            EXPECT_FALSE(seen.contains(reg)) << "type " << type << " register " << reg;
            seen << reg;
        }
    }
    // Shared controls: the type picks the row.
    EXPECT_EQ(FindParameter(QStringLiteral("opt60Hz_10uF"), 1)->id, ParamId::Frequency);
    EXPECT_EQ(FindParameter(QStringLiteral("opt60Hz_10uF"), 8)->id, ParamId::Capacitance);
    // Type 3 has neither of the two rows containing this control, so the lookup yields nullptr and
    // doesn't fall back to a row of another type.
    EXPECT_EQ(FindParameter(QStringLiteral("opt60Hz_10uF"), 3), nullptr);
    // The lookup goes through all controls of a row, not just the first: this is the last of the
    // eleven bits of its alarm word.
    EXPECT_EQ(FindParameter(QStringLiteral("chkR2_Bit_11"), 6)->id, ParamId::AlarmK2);
    // Type 9 has txtTan1 and txtTan2 in place of the common delay.
    EXPECT_EQ(FindParameter(QStringLiteral("txtTan"), 9), nullptr);
    // Codes outside 1..10 take the rows of "every type but ...".
    EXPECT_EQ(FindParameter(QStringLiteral("txtTan"), 0)->id, ParamId::Tan);
    EXPECT_EQ(FindParameter(QStringLiteral("chkAnkop"), 11)->id, ParamId::Ankop);
    // A row that lists its types by number, here only 9, doesn't match a code outside the known
    // range.
    EXPECT_EQ(FindParameter(QStringLiteral("txtBattH"), 0), nullptr);
}

// What the reads, writes and files rely on in every row: a parameter a type has is read and
// written once in each protocol, at an order no other parameter of the type takes, and stored
// under a key of its own.
TEST(ParameterCatalogue, EveryRowHasItsPlaceInEachSequenceAndFile) {
    // Collected in a pass of its own before the checks, so that it doesn't matter whether a check
    // box stands before or after its limit in the catalogue.
    QSet<QString> flags;  // QVX check boxes that follow their limit's write
    for (const DeviceParameter& row : ParameterCatalogue())
        if (row.qvxWrite.flag) flags.insert(QString::fromLatin1(row.qvxWrite.flag));
    for (const DeviceType& type : DeviceTypes()) {
        // One map per protocol and direction, from order number to the control that took it. They
        // are made anew for each type, as order numbers need to differ only among the parameters a
        // single type has.
        std::map<int, const char*> mbReads, mbWrites, qvxReads, qvxWrites;
        // Claims an order number for a control. The number 0 stands for having no place in the
        // sequence and is refused. emplace() leaves an existing entry untouched and reports false,
        // so seen[order] in the message still names the control that took the number first.
        const auto unique = [&](std::map<int, const char*>& seen, int order, const char* control) {
            EXPECT_NE(order, 0) << control;
            EXPECT_TRUE(seen.emplace(order, control).second)
                << control << " and " << seen[order] << " at " << order << ", type " << int(type.code);
        };
        for (const DeviceParameter& row : ParameterCatalogue()) {
            if (!row.types.Matches(type)) continue;
            SCOPED_TRACE(row.FirstControl());
            unique(mbReads, row.mbRead.order, row.FirstControl());
            unique(mbWrites, row.mbWrite.order, row.FirstControl());
            // A row without a QVX parameter for this type gets nullptr here and needs no place in
            // the QVX sequences, while its Modbus orders above are required regardless.
            if (const QvxParameter* p = row.QvxFor(type)) {
                unique(qvxReads, row.qvxRead.order, row.FirstControl());
                // A box named as the flag of a limit goes out together with that limit. It must
                // have no write order of its own, or it would be written twice; its read order is
                // still checked like the others.
                if (flags.contains(QString::fromLatin1(row.FirstControl()))) {
                    EXPECT_EQ(row.qvxWrite.order, 0);
                } else {
                    unique(qvxWrites, row.qvxWrite.order, row.FirstControl());
                }
                // Each QVX parameter is addressed in exactly one of two ways: by a nonzero index
                // with no sets, or by sets with the index left at 0. Both at once fail, and so
                // does neither.
                EXPECT_EQ(p->index == 0, !p->sets.empty());
            }
            if (row.kind == ParamKind::Limit) {
                EXPECT_NE(row.range.message, nullptr);
                // Every limit needs a range to check a value against before a Modbus write. Only
                // the two voltage limits may lack one, as ModbusWriteRange() has none for them
                // with type 9.
                EXPECT_TRUE(ModbusWriteRange(row.id, type.code).has_value() ||
                            row.range.of == RangeOf::UnterSpg || row.range.of == RangeOf::UeberSpg);
            }
            ASSERT_NE(row.file.section, nullptr);
            for (const ParamControl& control : row.controls) {
                // Each option of a choice, and the control of a limit or switch, needs its own
                // file key. The bits of an alarm word are exempt from this.
                if (row.kind != ParamKind::AlarmWord) {
                    EXPECT_NE(control.fileKey, nullptr) << control.name;
                }
            }
        }
    }
}

// The boxes that list parameters (not read, set, not set) name each by a title of its own.
TEST(ParameterCatalogue, EveryRowHasATitleOfItsOwn) {
    QSet<QString> titles;
    for (const DeviceParameter& row : ParameterCatalogue()) {
        SCOPED_TRACE(row.FirstControl());
        ASSERT_NE(row.title, nullptr);
        const QString title = QString::fromUtf8(row.title);
        EXPECT_FALSE(title.trimmed().isEmpty());
        EXPECT_FALSE(title.contains(QLatin1Char(',')));  // the lists are joined with ", "
        titles.insert(title);
    }
    // The set keeps equal titles only once, so two rows sharing a title make it smaller than the
    // catalogue. The cast avoids comparing a signed with an unsigned size.
    EXPECT_EQ(titles.size(), qsizetype(ParameterCatalogue().size()));
}

// The two delays per relay come as a pair, and a type that has them must not have the common one.
// Types 9 and the rest fall on opposite sides of this: 9 has Tan1 and Tan2, the others have Tan.
TEST(ParameterCatalogue, ATypeHasEitherTheCommonDelayOrOnePerRelay) {
    for (const DeviceType& type : DeviceTypes()) {
        SCOPED_TRACE(type.code);
        const bool split = Parameter(ParamId::Tan1).types.Matches(type);
        EXPECT_EQ(split, Parameter(ParamId::Tan2).types.Matches(type));
        EXPECT_NE(split, Parameter(ParamId::Tan).types.Matches(type));
    }
}

// Pins the message texts of each parameter word for word, so a change of wording in the catalogue
// needs the same change here. The texts are shown in German and are compared as they stand,
// spelling included.
TEST(ParameterCatalogue, ReadAndWriteMessages) {
    struct Messages {
        ParamId id;
        // nullptr for limits and alarm words, which have no message for an invalid value read;
        // each switch and choice has one.
        const char* read;
        // nullptr for four choices. Two of them, GenMode and SelfTest, carry a message per option
        // instead, checked after the loop.
        const char* write;
    };
    const Messages expected[] = {
        {ParamId::RWarnung, nullptr, "Der Ansprechwert R-Vorwarnung konnte nicht gesetzt werden."},
        {ParamId::RAlarm, nullptr, "Der Ansprechwert R-Alarm konnte nicht gesetzt werden."},
        {ParamId::RWarnungOn, "Ungültiger Wert für Aktivierung R-ISO1 Warnung",
         "Der Parameter R-Vorwarnung konnte nicht gesetzt werden."},
        {ParamId::RAlarmOn, "Ungültiger Wert für Aktivierung R-ISO2 Alarm",
         "Der Parameter R-Alarm konnte nicht gesetzt werden."},
        {ParamId::ZMode, "Ungültiger Wert für Aktivierung Z-Mode", "Der Parameter Z-Mode konnte nicht gesetzt werden."},
        {ParamId::ZWarnung, nullptr, "Der Ansprechwert Z-Vorwarnung konnte nicht gesetzt werden."},
        {ParamId::ZAlarm, nullptr, "Der Ansprechwert Z-Alarm konnte nicht gesetzt werden."},
        {ParamId::Frequency, "Ungültiger Wert für Netzfrequenz", "Der Parameter Netzfrequenz konnte nicht gesetzt werden."},
        {ParamId::Capacitance, "Ungültiger Wert für Netzableitkapazität",
         "Der Parameter Netzableitkapazität konnte nicht gesetzt werden."},
        {ParamId::GenMode, "Ungültiger Wert für Rastel-Modus", nullptr},
        {ParamId::UnterSpgOn, "Ungültiger Wert für Aktivierung Unterspannung",
         "Der Parameter Unterspg. aktivieren konnte nicht gesetzt werden."},
        {ParamId::UnterSpg, nullptr, "Der Ansprechwert Unterspannung konnte nicht gesetzt werden."},
        {ParamId::UeberSpgOn, "Ungültiger Wert für Aktivierung Überspannung",
         "Der Parameter Überspg. aktivieren konnte nicht gesetzt werden."},
        {ParamId::UeberSpg, nullptr, "Der Ansprechwert Überspannung konnte nicht gesetzt werden."},
        {ParamId::BattH, nullptr, "Der Ansprechwert UBatH konnte nicht gesetzt werden."},
        {ParamId::BattL, nullptr, "Der Ansprechwert UBatL konnte nicht gesetzt werden."},
        {ParamId::CrossH, nullptr, "Der Ansprechwert UCrossH konnte nicht gesetzt werden."},
        {ParamId::CrossL, nullptr, "Der Ansprechwert UCrossL konnte nicht gesetzt werden."},
        {ParamId::PulsePeriod, "Ungültiger Wert für Messpuls Periodendauer",
         "Die Messpuls Periodendauer konnte nicht gesetzt werden."},
        {ParamId::Memory, "Ungültiger Wert für Fehlerspeicherung", "Der Parameter Fehlerspeicher konnte nicht gesetzt werden."},
        {ParamId::Relay1Mode, "Ungültiger Wert für Arbeitsweise Relais 1",
         "Der Parameter Arbeitsweise K1 konnte nicht gesetzt werden."},
        {ParamId::Relay2Mode, "Ungültiger Wert für Arbeitsweise Relais 2",
         "Der Parameter Arbeitsweise K2 konnte nicht gesetzt werden."},
        {ParamId::Address, nullptr, "Der Geräte Adresse konnte nicht gesetzt werden."},
        {ParamId::Baud, "Ungültiger Baudrate", nullptr},
        {ParamId::Parity, "Ungültige Parität", nullptr},
        {ParamId::Tein, nullptr, "Der Einschaltverzögerung konnte nicht gesetzt werden."},
        {ParamId::Tan, nullptr, "Der Ansprechverzögerung für K1 + K2 konnte nicht gesetzt werden."},
        {ParamId::Tan1, nullptr, "Der Ansprechverzögerung für K1 konnte nicht gesetzt werden."},
        {ParamId::Tan2, nullptr, "Der Ansprechverzögerung für K2 konnte nicht gesetzt werden."},
        {ParamId::Tab, nullptr, "Der Abfallverzögerung konnte nicht gesetzt werden."},
        {ParamId::SelfTest, "Ungültiger Wert für Selbsttest-Intervall", nullptr},
        {ParamId::Ankop, "Ungültiger Wert für Aktivierung Netzankopplungsüberwachung",
         "Der Parameter Netzanschlussüberwachung konnte nicht gesetzt werden."},
        {ParamId::CalTest, "Ungültiger Wert für Aktivierung Start mit Cal und Test",
         "Der Parameter Start mit Cal und Test konnte nicht gesetzt werden."},
        {ParamId::StopMod, "Ungültiger Wert für Aktivierung STOP-Modus",
         "Der Parameter STOP-Modus konnte nicht gesetzt werden."},
        {ParamId::AlarmK1, nullptr, "Der Parameter Alarmzuordnung Relais 1 konnte nicht gesetzt werden."},
        {ParamId::AlarmK2, nullptr, "Der Parameter Alarmzuordnung Relais 2 konnte nicht gesetzt werden."},
    };
    // A parameter added to the catalogue without an entry above fails here, since the loop below
    // visits only the listed ids.
    ASSERT_EQ(std::size(expected), ParameterCatalogue().size());
    // Turns a missing text into a visible marker, so that two missing texts compare equal while a
    // missing and an empty one do not, and so that a nullptr never reaches the comparison as a
    // string.
    const auto text = [](const char* s) { return s ? QString::fromUtf8(s) : QStringLiteral("<none>"); };
    for (const Messages& m : expected) {
        // The row is looked up by its id, so the order of the list above is free, unlike in the
        // register table.
        const DeviceParameter& row = Parameter(m.id);
        SCOPED_TRACE(row.FirstControl());
        EXPECT_EQ(text(row.readError), text(m.read));
        EXPECT_EQ(text(row.writeError), text(m.write));
    }
    // The value-naming write failures and the boxes for a choice left empty.
    const auto optionError = [&](ParamId id, int code) { return text(Parameter(id).ControlForCode(code)->writeError); };
    // ControlForCode() picks the option by its register value. Code 0 of GenMode is optGENmode, so
    // its message names GEN, and code 1 is optDCmode with DC.
    EXPECT_EQ(optionError(ParamId::GenMode, 0), "Der Parameter Rastel-Mode = GEN konnte nicht gesetzt werden.");
    EXPECT_EQ(optionError(ParamId::GenMode, 1), "Der Parameter Rastel-Mode = DC konnte nicht gesetzt werden.");
    EXPECT_EQ(optionError(ParamId::SelfTest, 0), "Der Parameter Selbsttest Intervall OFF konnte nicht gesetzt werden.");
    EXPECT_EQ(optionError(ParamId::SelfTest, 1), "Der Parameter Selbsttest Intervall 1h konnte nicht gesetzt werden.");
    EXPECT_EQ(optionError(ParamId::SelfTest, 2), "Der Parameter Selbsttest Intervall 24h konnte nicht gesetzt werden.");
    // Joins the title and text of the box shown when no option is selected, so one comparison
    // covers both.
    const auto none = [&](ParamId id) {
        return text(Parameter(id).noChoiceTitle) + QStringLiteral(": ") + text(Parameter(id).noChoiceMessage);
    };
    EXPECT_EQ(none(ParamId::Capacitance), "Write Error: Der Parameter Netzableitkapazität ist nicht vorhanden.");
    EXPECT_EQ(none(ParamId::GenMode), "Write Error: Der Parameter Rastel-Mode ist nicht vorhanden.");
    EXPECT_EQ(none(ParamId::PulsePeriod), "Fehler: Ungültige Messpuls Periodendauer");
    // Baud has no such box, so both halves come out as the marker for a missing text.
    EXPECT_EQ(none(ParamId::Baud), "<none>: <none>");
}

// Each column of the table serves a group of types with equal captions, and each row is one bit. A
// cell holds one text for both relays, or two separated by a slash with a blank on each side.
TEST(RelayBitCaptions, PerTypeGroupAsTheDeviceLabelsThem) {
    // Row k: codes 1, 2 | codes 3, 4, 7, 8, 10 | code 5 | code 9; "a / b" is K1 / K2.
    const char* table[11][4] = {
        {"Gerätefehler E.xx", "Geräefehler E.xx / Gerätefehler E.xx", "Geräefehler E.xx / Gerätefehler E.xx",
         "Geräefehler E.xx / Gerätefehler E.xx"},
        {"Voralarm Re an L1/+", "Voralarm Re an L1/+", "Voralarm Re an L1/+", "Voralarm Re an L1/+"},
        {"Voralarm Re an L2/-", "Voralarm Re an L2/-", "Voralarm Re an L2/-", "Voralarm Re an L2/-"},
        {"Alarm Re an L1/+", "Alarm Re an L1/+", "Alarm Re an L1/+", "Alarm Re an L1/+"},
        {"Alarm Re an L2/-", "Alarm Re an L2/-", "Alarm Re an L2/-", "Alarm Re an L2/-"},
        {"Voralarm Ze", "Alarm Unterspannung", "Alarm Unterspannung", "Alarm Unterspannung"},
        {"Alarm Ze", "Alarm Überspannung", "Alarm Überspannung", "Alarm Überspannung"},
        {"Alarm Unterspannung", "Selbsttest", "Selbsttest", "Batteriespannung OK"},
        {"Alarm Überspannung", "Gerätestart mit Alarm", "-", "Selbstest / Selbsttest"},
        {"Selbsttest", "-", "-", "Gerätestart mit Alarm"},
        {"Gerätestart mit Alarm", "-", "-", "-"},
    };
    // Maps a type code to its column in the table, with -1 for codes that have no captions.
    // Besides 0 this is type 6, for which RelayBitCaptionsFor() must return nullptr although it
    // lies within 1 to 10.
    const int columnOf[11] = {-1, 0, 0, 1, 1, 2, -1, 1, 1, 3, 1};
    for (int code = 0; code <= 11; ++code) {
        const RelayBitCaptions* captions = RelayBitCaptionsFor(code);
        // The range test has to come first: the loop runs on to 11 to probe beyond the last type,
        // while columnOf has entries only for 0 to 10.
        if (code < 1 || code > 10 || columnOf[code] < 0) {
            EXPECT_EQ(captions, nullptr) << code;
            continue;
        }
        ASSERT_NE(captions, nullptr) << code;
        for (int k = 0; k < 11; ++k) {
            // Splitting needs the blanks around the slash, so "Voralarm Re an L1/+" stays whole. A
            // cell without the separator yields one part, which is then both first() and last()
            // and so applies to K1 and K2 alike.
            const QStringList cell = QString::fromUtf8(table[k][columnOf[code]]).split(QStringLiteral(" / "));
            EXPECT_EQ(QString::fromUtf8(captions->k1[k]), cell.first()) << "code " << code << " bit " << k + 1;
            EXPECT_EQ(QString::fromUtf8(captions->k2[k]), cell.last()) << "code " << code << " bit " << k + 1;
        }
    }
}

// The arguments are the relay and then the bit counted from 1. Unlike the captions, the tooltips
// take no type code, so the text for a bit is the same for every device type.
TEST(RelayBitCaptions, FixedTooltipsAndNames) {
    EXPECT_EQ(AlarmBitTooltip(1, 1), "Systemfehler an K1 melden");
    EXPECT_EQ(AlarmBitTooltip(2, 2), "Vorwarnung Re, (+) Fehler oder symetrische Fehler an K2 melden");
    EXPECT_EQ(AlarmBitTooltip(1, 3), "Vorwarnung Re, (-) Fehler oder symetrische Fehler an K1 melden");
    EXPECT_EQ(AlarmBitTooltip(2, 4), "Alarm Re, (+) Fehler oder symetrische Fehler an K2 melden");
    EXPECT_EQ(AlarmBitTooltip(1, 5), "Alarm Re, (-) Fehler oder symetrische Fehler an K1 melden");
    EXPECT_EQ(AlarmBitTooltip(2, 6), "Voralarm Ze an K2 melden");
    EXPECT_EQ(AlarmBitTooltip(1, 7), "Alarm Ze an K1 melden");
    EXPECT_EQ(AlarmBitTooltip(2, 8), "Alarm Unterspannung an K2 melden");
    EXPECT_EQ(AlarmBitTooltip(1, 9), "Alarm Überspannung an K1 melden");
    EXPECT_EQ(AlarmBitTooltip(2, 9), "Alarm Überspannung an K1 melden");  // K2 too
    EXPECT_EQ(AlarmBitTooltip(2, 10), "Selbsttest an K2 melden");
    EXPECT_EQ(AlarmBitTooltip(1, 11), "Sentrova mit Alarm an K1 starten");
    EXPECT_EQ(AlarmBitTooltip(2, 11), "Sentrova mit Alarm an K2 starten");
    // The bit is padded to two digits, which matches the control names in the catalogue's alarm
    // words.
    EXPECT_EQ(AlarmBitControlName(1, 1), "chkR1_Bit_01");
    EXPECT_EQ(AlarmBitControlName(2, 11), "chkR2_Bit_11");
}

// Compares the captions with every blank, since the padding before the bracket is part of the text
// and differs between groups. Codes 0 and 11 stand for unknown types and get empty brackets, while
// type 9 has voltage captions with no bracket at all.
TEST(RangeCaptions, PerTypeWithEveryBlank) {
    struct Row {
        int code;
        const char* rWarnung;
        const char* rAlarm;
        const char* unter;
        const char* ueber;
        const char* zWarnung;  // nullptr: the label keeps its caption
        const char* zAlarm;
    };
    // Captions shared by types 1, 2 and 6, in the order R warning, R alarm, undervoltage,
    // overvoltage.
    const char* dorvan[4] = {"Vorwarnung [2...990 k]", "Alarm          [1...980 k]", "Unterspannung    [10...499 V]",
                             "Überspannung     [11...500 V]"};
    // The same four captions for types 3, 4 and 5.
    const char* fenrow[4] = {"Vorwarnung [2...500 k]", "Alarm          [1...490 k]", "Unterspannung  [30...1140 V]",
                             "Überspannung   [31...1150 V]"};
    const Row expected[] = {
        {0, "Vorwarnung []", "Alarm          []", "Unterspannung  []", "Überspannung   []", nullptr, nullptr},
        {1, dorvan[0], dorvan[1], dorvan[2], dorvan[3], "Vorwarnung [11...500 k]", "Alarm          [12...490 k]"},
        {2, dorvan[0], dorvan[1], dorvan[2], dorvan[3], "Vorwarnung [11...500 k]", "Alarm          [12...490 k]"},
        {3, fenrow[0], fenrow[1], fenrow[2], fenrow[3], nullptr, nullptr},
        {4, fenrow[0], fenrow[1], fenrow[2], fenrow[3], nullptr, nullptr},
        {5, fenrow[0], fenrow[1], fenrow[2], fenrow[3], nullptr, nullptr},
        {6, dorvan[0], dorvan[1], dorvan[2], dorvan[3], nullptr, nullptr},
        {7, "Vorwarnung [11...500 k]", "Alarm          [10...490 k]", "Unterspannung  [30...1090 V]",
         "Überspannung   [31...1100 V]", nullptr, nullptr},
        {8, "Vorwarnung [2...100 k]", "Alarm          [1...95 k]", "Unterspannung  [8...143 V]",
         "Überspannung   [9...144 V]", nullptr, nullptr},
        {9, "Vorwarnung [11...5000 k]", "Alarm          [10...4950 k]", "Unterspannung", "Überspannung", nullptr,
         nullptr},
        {10, "Vorwarnung [6...200 k]", "Alarm          [5...195 k]", "Unterspannung  [10...499 V]",
         "Überspannung   [11...500 V]", nullptr, nullptr},
        {11, "Vorwarnung []", "Alarm          []", "Unterspannung  []", "Überspannung   []", nullptr, nullptr},
    };
    // Makes a missing caption visible as "<keeps>", so it can't be mistaken for an empty one,
    // which would blank the label.
    const auto text = [](const char* s) { return s ? QString::fromUtf8(s) : QStringLiteral("<keeps>"); };
    for (const Row& want : expected) {
        const RangeCaptions& got = RangeCaptionsFor(want.code);
        SCOPED_TRACE(want.code);
        EXPECT_EQ(text(got.lblRWarnung), text(want.rWarnung));
        EXPECT_EQ(text(got.lblRAlarm), text(want.rAlarm));
        EXPECT_EQ(text(got.chkUnterspg), text(want.unter));
        EXPECT_EQ(text(got.chkUeberSpg), text(want.ueber));
        EXPECT_EQ(text(got.lblZWarnung), text(want.zWarnung));
        EXPECT_EQ(text(got.lblZAlarm), text(want.zAlarm));
    }
}

// Checks the four limits whose range depends on the type. Codes 0 and 12 lie outside the known
// types and get the same ranges as type 1, so an unknown type is still checked against bounds
// here, though its captions show none.
TEST(WriteRanges, ResponseValuesPerTypeWithTheirMessages) {
    struct Row {
        int code;
        int rw[2], ra[2], uu[2], uo[2];  // {0, 0}: not written
    };
    const Row expected[] = {
        {0, {2, 990}, {1, 980}, {10, 499}, {11, 500}},     {1, {2, 990}, {1, 980}, {10, 499}, {11, 500}},
        {2, {2, 990}, {1, 980}, {10, 499}, {11, 500}},     {3, {2, 500}, {1, 490}, {30, 1140}, {31, 1150}},
        {4, {2, 500}, {1, 490}, {30, 1140}, {31, 1150}},   {5, {2, 500}, {1, 490}, {30, 1140}, {31, 1150}},
        {6, {2, 990}, {1, 980}, {10, 499}, {11, 500}},     {7, {11, 500}, {10, 490}, {30, 1090}, {31, 1100}},
        {8, {2, 100}, {1, 95}, {8, 143}, {9, 144}},        {9, {11, 5000}, {10, 4950}, {0, 0}, {0, 0}},
        {10, {6, 200}, {5, 195}, {10, 499}, {11, 500}},    {12, {2, 990}, {1, 980}, {10, 499}, {11, 500}},
    };
    // The prefixes end in a blank and the pattern starts with one, which gives the two blanks
    // after the equals sign: type 3 yields "Ran =  2... 500.".
    const auto message = [](const char* prefix, const int range[2]) {
        return QString::fromUtf8(prefix) + QStringLiteral(" %1... %2.").arg(range[0]).arg(range[1]);
    };
    for (const Row& want : expected) {
        SCOPED_TRACE(want.code);
        // Pairs each limit with its range in the current row. The range pointers refer into want
        // and are used only within this pass of the loop.
        const struct {
            ParamId id;
            const int* range;
            const char* prefix;
        } limits[] = {
            {ParamId::RWarnung, want.rw, "Ungültiger Ansprechwert. Ran = "},
            {ParamId::RAlarm, want.ra, "Ungültiger Ansprechwert. Ran = "},
            {ParamId::UnterSpg, want.uu, "Ungültiger Ansprechwert. Unterspg = "},
            {ParamId::UeberSpg, want.uo, "Ungültiger Ansprechwert. Ueberspg = "},
        };
        for (const auto& limit : limits) {
            const std::optional<WriteRange> range = ModbusWriteRange(limit.id, want.code);
            // An upper bound of 0 marks a value that isn't written, as for the voltages of type 9.
            // No real range above ends at 0, so this one number is enough to tell them apart.
            if (limit.range[1] == 0) {
                EXPECT_FALSE(range.has_value());
                continue;
            }
            // Must stop the test on an empty result, because the lines below dereference it.
            ASSERT_TRUE(range.has_value());
            EXPECT_EQ(range->min, limit.range[0]);
            EXPECT_EQ(range->max, limit.range[1]);
            EXPECT_FALSE(range->zeroAllowed);
            EXPECT_EQ(range->message, message(limit.prefix, limit.range));
        }
    }
    // Two blanks after "=", one after the dots.
    EXPECT_EQ(ModbusWriteRange(ParamId::RWarnung, 3)->message, "Ungültiger Ansprechwert. Ran =  2... 500.");
}

// Checks the ranges that don't depend on the type, each one for types 1 and 9.
TEST(WriteRanges, FixedRangesWithTheirMessages) {
    struct Row {
        ParamId id;
        int min, max;
        // Set when 0 is accepted in addition to min...max. Tein leaves it false although it takes
        // 0, because there 0 is already the lower bound.
        bool zero;
        const char* message;
    };
    const Row expected[] = {
        {ParamId::ZWarnung, 2, 500, false, "Ungültiger Ansprechwert. Zan = 2...500k."},
        {ParamId::ZAlarm, 1, 495, false, "Ungültiger Ansprechwert. Zan = 1...495k."},
        {ParamId::BattH, 4, 500, false, "Ungültiger Ansprechwert. UBatH = 4...500 V."},
        {ParamId::BattL, 3, 495, false, "Ungültiger Ansprechwert. UBatL = 3...495 V."},
        {ParamId::CrossH, 4, 500, false, "Ungültiger Ansprechwert. UCrossH = 4...500 V."},
        {ParamId::CrossL, 3, 495, false, "Ungültiger Ansprechwert. UCrossL = 3...495 V."},
        {ParamId::Tein, 0, 10, false, "Ungültiger Ansprechwert. Tein = 0...10s."},
        {ParamId::Tan, 0, 99, false, "Ungültiger Ansprechwert für K1 und K2. Tan1+2 = 0...99s."},
        {ParamId::Tan1, 0, 99, false, "Ungültiger Ansprechwert für K1. Tan1 = 0...99s."},
        {ParamId::Tan2, 0, 99, false, "Ungültiger Ansprechwert für K2. Tan2 = 0...99s."},
        {ParamId::Tab, 0, 99, false, "Ungültiger Ansprechwert. Tab = 0...99s."},
        {ParamId::Address, 3, 90, true, "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)"},
    };
    for (const Row& want : expected) {
        // Neither type has all of these parameters: 1 lacks BattH and 9 lacks ZWarnung. A range is
        // still expected for both, so ModbusWriteRange() doesn't consult the row's type filter,
        // and callers have to check that themselves.
        for (int code : {1, 9}) {
            const std::optional<WriteRange> range = ModbusWriteRange(want.id, code);
            ASSERT_TRUE(range.has_value());
            EXPECT_EQ(range->min, want.min);
            EXPECT_EQ(range->max, want.max);
            EXPECT_EQ(range->zeroAllowed, want.zero);
            EXPECT_EQ(range->message, QString::fromUtf8(want.message));
        }
    }
    // Switches and choices have no range.
    EXPECT_FALSE(ModbusWriteRange(ParamId::Memory, 1).has_value());
    EXPECT_FALSE(ModbusWriteRange(ParamId::Baud, 1).has_value());
    // Both ends belong to the range; the address also takes 0.
    const WriteRange address = *ModbusWriteRange(ParamId::Address, 1);
    EXPECT_TRUE(address.Contains(0));
    // 2 falls in the gap between the extra 0 and the lower bound 3, so accepting 0 must not widen
    // the range downwards.
    EXPECT_FALSE(address.Contains(2));
    EXPECT_TRUE(address.Contains(3));
    EXPECT_TRUE(address.Contains(90));
    // Fractions are compared as they are. Cut to a whole number first, 90.5 would become 90 and
    // pass.
    EXPECT_FALSE(address.Contains(90.5));
    // The same at the lower end: -0.5 cut to a whole number would be 0, which Tein accepts.
    EXPECT_FALSE(ModbusWriteRange(ParamId::Tein, 1)->Contains(-0.5));
}

// Ties the captions to the write checks, so changing a range in only one of the two places fails.
// Only codes 1 to 10 are compared, since unknown codes have captions with empty brackets but still
// get a range.
TEST(WriteRanges, RangeCaptionsShowTheCheckedRangesExceptTheImpedanceOnes) {
    // The R and voltage captions state what the write checks; only the Z captions differ.
    for (int code = 1; code <= 10; ++code) {
        const RangeCaptions& captions = RangeCaptionsFor(code);
        const auto shows = [](const char* caption, const std::optional<WriteRange>& range) {
            // Without a range the caption must show no bracket, as with "Unterspannung" for type
            // 9.
            if (!range) return !QString::fromUtf8(caption).contains(QLatin1Char('['));
            // The blank after the upper bound belongs to the search text. It keeps a range ending
            // in 99 from matching a caption that says 990.
            return QString::fromUtf8(caption).contains(QStringLiteral("[%1...%2 ").arg(range->min).arg(range->max));
        };
        EXPECT_TRUE(shows(captions.lblRWarnung, ModbusWriteRange(ParamId::RWarnung, code))) << code;
        EXPECT_TRUE(shows(captions.lblRAlarm, ModbusWriteRange(ParamId::RAlarm, code))) << code;
        EXPECT_TRUE(shows(captions.chkUnterspg, ModbusWriteRange(ParamId::UnterSpg, code))) << code;
        EXPECT_TRUE(shows(captions.chkUeberSpg, ModbusWriteRange(ParamId::UeberSpg, code))) << code;
    }
}

}  // namespace
}  // namespace varnex
