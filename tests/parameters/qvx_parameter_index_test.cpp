/*
 * Checks the table behind the QVX parameters without a device or a window: which index a control
 * has on which device type, which codes and command strings belong to it, and which replies count
 * as its answer. Three tests start from QvxParameterFor, which picks the entry for a type and a
 * control name, and pass that entry to the helpers that build queries or judge replies. The
 * consistency test walks ParameterCatalogue instead, so it also reaches entries the hand-written
 * lists leave out. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <set>
#include <utility>

#include "parameters/qvx_parameter_index.h"
#include "parameters/qvx_tags.h"

namespace varnex {
namespace {

// Index per device type 1..10 for every key of the table ("-": no QVX command for the type).
TEST(QvxParameterIndex, IndexPerType) {
    // Column n belongs to type n. "0" is not the same as "-": an entry with index 0 exists but
    // uses commands of its own instead of a numbered index. An index has a meaning only together
    // with a type: 3 is txtZAlarm on types 1 and 2, opt50Hz_1uF on 8 and txtBattH on 9. On type 9
    // txtCrossL takes 6, so optSelfTestOff is found at 12 there.
    const std::pair<const char*, const char*> expected[] = {
        {"txtRWarnung", "1 1 1 1 1 1 1 1 1 1"},      {"chkRWarnung", "1 1 - - - - - - - -"},
        {"txtRAlarm", "2 2 2 2 2 2 2 2 2 2"},        {"chkRAlarm", "2 2 - - - - - - - -"},
        {"txtZAlarm", "3 3 - - - - - - - -"},        {"opt50Hz_1uF", "- - - - - - - 3 - -"},
        {"txtBattH", "- - - - - - - - 3 -"},         {"txtUnterSpg", "4 4 4 4 4 4 4 4 - 4"},
        {"chkUnterspg", "4 4 4 4 4 4 4 4 - 4"},      {"txtBattL", "- - - - - - - - 4 -"},
        {"txtUeberSpg", "5 5 5 5 5 5 5 5 - 5"},      {"chkUeberSpg", "5 5 5 5 5 5 5 5 - 5"},
        {"txtCrossH", "- - - - - - - - 5 -"},        {"optSelfTestOff", "6 6 6 6 6 6 6 6 12 6"},
        {"txtCrossL", "- - - - - - - - 6 -"},        {"chkAnkop", "7 7 7 7 7 7 7 - 7 7"},
        {"chkZe", "8 8 - - - - - - - -"},            {"optAuto_08s", "- - - - - - - - 8 -"},
        {"optGENmode", "- - - - - - - - - 8"},       {"txtTein", "9 9 9 9 9 9 9 9 9 9"},
        {"txtTan", "10 10 10 10 10 10 10 10 - 10"},  {"txtTan1", "- - - - - - - - 10 -"},
        {"txtTab", "11 11 11 11 11 11 11 11 11 11"}, {"txtZWarnung", "12 12 - - - - - - - -"},
        {"chkStopMod", "13 13 13 13 13 13 13 13 13 13"},
        {"txtAdresse", "14 14 14 14 14 14 14 14 14 14"},
        {"optBaud0", "15 15 15 15 15 - 15 15 15 15"},
        {"chkMemory", "0 0 0 0 0 0 0 0 0 0"},        {"optR1no", "0 0 0 0 0 0 0 0 0 0"},
        {"optR2no", "0 0 0 0 0 0 0 0 0 0"},
        // No QVX command at all.
        {"optNo", "- - - - - - - - - -"},            {"chkCalTest", "- - - - - - - - - -"},
        {"chkR1_Bit_01", "- - - - - - - - - -"},     {"txtTan2", "- - - - - - - - - -"},
    };
    for (const auto& [control, indices] : expected) {
        const QStringList perType = QString::fromLatin1(indices).split(u' ');
        // Ends the test on a row with a missing or extra column, because perType[type - 1] below
        // would otherwise read past the list or compare shifted columns.
        ASSERT_EQ(perType.size(), 10) << control;
        for (int type = 1; type <= 10; ++type) {
            const QvxParameter* p = QvxParameterFor(type, QString::fromLatin1(control));
            EXPECT_EQ(p ? QString::number(p->index) : QStringLiteral("-"), perType[type - 1])
                << control << " type " << type;
        }
        // Unknown codes behave as code 3.
        for (int other : {0, 11, 255}) {
            // Compares addresses, so an unknown type must yield the very entry of type 3, or null
            // where type 3 has none.
            EXPECT_EQ(QvxParameterFor(other, QString::fromLatin1(control)), QvxParameterFor(3, QString::fromLatin1(control)))
                << control << " type " << other;
        }
    }
}

TEST(QvxParameterIndex, CodesQueriesAndSetCommands) {
    // Dereferences the lookup unchecked, so call it only for a type and key that have an entry.
    // The options are joined in table order, which makes their order part of what is expected.
    auto codes = [](int type, const char* key) {
        QStringList out;
        for (const QvxOption& o : QvxParameterFor(type, QString::fromLatin1(key))->options)
            out << QStringLiteral("%1=%2").arg(QLatin1String(o.control)).arg(o.code);
        return out.join(u' ');
    };
    EXPECT_EQ(codes(8, "opt50Hz_1uF"),
              "opt50Hz_1uF=1 opt60Hz_10uF=10 opt20uF=20 opt30uF=30 opt40uF=40 opt50uF=50");
    // The frequency codes hang on the switch chkZe, not on the option buttons: opt50Hz_1uF is a
    // key of its own only on type 8, where it stands for code 1.
    EXPECT_EQ(codes(1, "chkZe"), "opt50Hz_1uF=500 opt60Hz_10uF=600");
    EXPECT_EQ(codes(9, "optSelfTestOff"), "optSelfTestOff=0 optSelfTest1h=1 optSelfTest24h=24");
    EXPECT_EQ(codes(9, "optAuto_08s"), "optAuto_08s=0 optAuto_2s=1 opt_08s=2 opt_2s=3 opt_8s=4");
    EXPECT_EQ(codes(10, "optGENmode"), "optGENmode=0 optDCmode=1");
    EXPECT_EQ(codes(3, "optBaud0"),
              "optBaud0=0 optBaud1200=1 optBaud2400=2 optBaud4800=3 optBaud9600=4 optBaud19200=5 "
              "optBaud38400=6 optBaud57600=7 optBaud115200=8");

    // The number in the query is the type's own index, hence 12 and not 6 for the self test on
    // type 9.
    EXPECT_EQ(QvxQuery(*QvxParameterFor(9, u"optSelfTestOff")), ":TRSH? 12");
    EXPECT_EQ(QvxQuery(*QvxParameterFor(1, u"txtAdresse")), ":TRSH? 14");
    struct Own {
        const char* key;
        const char* query;
        const char* set0;
        const char* set1;
    };
    // These are the index 0 entries. In the relay commands the digit names the relay and the word
    // carries the state: ":RELNC 0" sets the first relay to nc, ":RELNO 1" the second to no.
    for (const Own& own : {Own{"chkMemory", ":MEM?", ":MEMRY 0", ":MEMRY 1"},
                           Own{"optR1no", ":REL? 0", ":RELNO 0", ":RELNC 0"},
                           Own{"optR2no", ":REL? 1", ":RELNO 1", ":RELNC 1"}}) {
        const QvxParameter& p = *QvxParameterFor(4, QString::fromLatin1(own.key));
        EXPECT_EQ(QvxQuery(p), QString::fromLatin1(own.query));
        // Must stop the test on a mismatch, since both elements are read next. The position in
        // sets is the code: sets[0] is sent for 0, sets[1] for 1.
        ASSERT_EQ(p.sets.size(), 2u);
        EXPECT_STREQ(p.sets[0], own.set0);
        EXPECT_STREQ(p.sets[1], own.set1);
    }
    QStringList rates;
    // Runs one past the last code. Code 0 has an option but no rate, so it gives 0 just like the
    // unknown code 9.
    for (int code = 0; code <= 9; ++code) rates << QString::number(BaudRateOfCode(code));
    EXPECT_EQ(rates.join(u' '), "0 1200 2400 4800 9600 19200 38400 57600 115200 0");
    EXPECT_STREQ(QvxOptionFor(*QvxParameterFor(2, u"optR2no"), 1), "optR2nc");
    EXPECT_EQ(QvxOptionFor(*QvxParameterFor(2, u"optR2no"), 2), nullptr);
}

// Every row that can meet an invalid code names its message; no type has a key twice, and
// no index carries two parameters for a type (the R limits' active flags share their index
// with the limit itself, as do the voltage limits').
TEST(QvxParameterIndex, TableIsConsistent) {
    for (int type = 1; type <= 10; ++type) {
        // Both sets start empty for each type, because different types reuse the same index for
        // different parameters.
        std::set<QString> keys;
        std::set<int> indices;
        for (const DeviceParameter& row : ParameterCatalogue()) {
            const QvxParameter* carrier = row.QvxFor(DeviceTypeOf(type));
            if (!carrier) continue;
            const QvxParameter& p = *carrier;
            EXPECT_TRUE(keys.insert(QString::fromLatin1(p.control)).second) << p.control << " type " << type;
            const bool sharesIndex = p.coding == QvxCoding::OffFlag || p.coding == QvxCoding::ActiveFlag;
            // Index 0 is left out as well: chkMemory, optR1no and optR2no all carry it on the same
            // type.
            if (p.index != 0 && !sharesIndex) {
                EXPECT_TRUE(indices.insert(p.index).second) << p.control << " type " << type;
            }
            const bool needsMessage = (p.coding == QvxCoding::Options || p.coding == QvxCoding::Switch);
            // The comparison works both ways: an entry of another coding that carries such a
            // message fails too.
            EXPECT_EQ(needsMessage, QString::fromUtf8(p.invalid).startsWith(QStringLiteral("Ungültig"))) << p.control;
            // An entry has either a numbered index or its own set commands, never both and never
            // neither.
            EXPECT_EQ(p.index == 0, !p.sets.empty()) << p.control;
            // Every query knows the tags of its answer, each one the device's.
            EXPECT_FALSE(p.tags.empty()) << p.control;
            // The tags are C strings, so they are compared by content; equal text may sit at
            // different addresses.
            for (const char* tag : p.tags)
                EXPECT_NE(std::find_if(QvxValueTags.begin(), QvxValueTags.end(),
                                       [tag](const char* t) { return qstrcmp(t, tag) == 0; }),
                          QvxValueTags.end())
                    << p.control << " " << tag;
        }
    }
}

// Which replies answer a query: those whose first tag (in the list's order) is the query's;
// "off" alone only where off is a value. Whether what follows the tag is a value is the read's
// matter.
TEST(QvxParameterIndex, AReplyAnswersItsQueryByItsTag) {
    struct Case {
        int type;
        const char* control;
        QStringList answers;
        QStringList others;
    };
    // The order of the tag list decides, not the order in the reply: "x Uo/V 450 Re/kO 3" answers
    // txtRWarnung although Uo/V comes first in the text. For the same reason "Ze/kO off" is
    // accepted for txtZWarnung, while "T/h off" counts as "off" and is refused for the self test.
    // Case matters ("re/ko 100" is refused), and "dig ?" passes here although it holds no number.
    const Case cases[] = {
        {3, "txtRWarnung", {"Re/kO 100", "Re/kO off", "off", "Rp/kO 12", "x Uo/V 450 Re/kO 3"},
         {"Ze/kO 80", "Uu/V 100", "100", "", "re/ko 100", "T/h 24"}},
        {1, "chkRAlarm", {"Re/kO 50", "off"}, {"Ze/kO 40"}},
        {1, "txtZWarnung", {"Ze/kO 80", "Ze/kO off"}, {"Re/kO 80", "off"}},
        {1, "chkZe", {"FndHz 500", "FndHz off", "off"}, {"dig 500", "Ce/uF 10"}},
        {8, "opt50Hz_1uF", {"Ce/uF 10"}, {"Ze/kO 10", "off"}},
        {3, "txtUnterSpg", {"Uu/V 200", "Uu/V off", "off"}, {"Uo/V 200"}},
        {3, "chkUeberSpg", {"Uo/V 450", "off"}, {"Uu/V 450"}},
        {9, "txtBattH", {"Uo/V 450"}, {"Uu/V 450", "off"}},
        {9, "txtCrossL", {"Uu/V 20"}, {"Uo/V 20"}},
        {3, "optSelfTestOff", {"T/h 24", "T/h"}, {"Tvz/s 24", "dig 1", "T/h off"}},
        {9, "optSelfTestOff", {"T/h 1"}, {"Ze/kO 1"}},
        {3, "chkAnkop", {"dig 1", "dig ?"}, {"STDBY 1", "on 1"}},
        {9, "optAuto_08s", {"dig 0"}, {"T/h 0"}},
        {10, "optGENmode", {"dig 1"}, {"FndHz 1"}},
        {3, "txtTein", {"Tvz/s 2"}, {"Adr= 2", "T/h 2"}},
        {9, "txtTan1", {"Tvz/s 1"}, {"dig 1"}},
        {3, "chkStopMod", {"STDBY 0"}, {"dig 0", "off"}},
        {3, "txtAdresse", {"Adr= 5", "Adr="}, {"dig 5"}},
        {3, "optBaud0", {"dig 0"}, {"Adr= 0"}},
        {3, "chkMemory", {"on 1", "off 0", "off"}, {"no 0", "xyz", "dig 1"}},
        {3, "optR1no", {"no 0", "nc 1"}, {"no 5 off", "on 1", "0"}},
    };
    for (const Case& c : cases) {
        const QvxParameter* p = QvxParameterFor(c.type, QString::fromLatin1(c.control));
        // The entry is dereferenced for each reply below, so a missing one has to end the test
        // here.
        ASSERT_NE(p, nullptr) << c.control;
        for (const QString& reply : c.answers) EXPECT_TRUE(QvxAnswers(*p, reply)) << c.control << " " << reply.toStdString();
        for (const QString& reply : c.others) EXPECT_FALSE(QvxAnswers(*p, reply)) << c.control << " " << reply.toStdString();
    }
}

}  // namespace
}  // namespace varnex
