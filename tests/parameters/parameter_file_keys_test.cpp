// The keys of the parameter files, checked against the key sets A to F as the device
// documentation lists them: each type's file holds the keys of the parameters it has.

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <string>

#include "parameters/parameter_catalogue.h"
#include "support/file_profiles.h"

namespace varnex {
namespace {

using test::ParameterFileProfile;
using test::ProfileKeys;
using test::ProfileLetter;
// Pins which keys a parameter file holds for each device type, and in what order, against literal
// lists. The first test ties the device catalogue to the profiles: a type code is looked up and
// its keys must equal those of its profile. The remaining tests then work on profiles alone,
// checking the order of sections, the keys inside them, the relay bits and uniqueness. A change to
// a profile's keys therefore usually has to be matched in several tables here, the key counts
// included.
constexpr const auto& kAll = test::AllProfiles;

TEST(ParameterFileProfiles, EachDeviceTypeHasItsModelWordAndKeySet) {
    struct Case {
        quint8 code;
        const char* model;
        char profile;
        std::size_t keys;
    };
    // The counts can be cross-checked with the section tables below. Profile A has 7 keys more
    // than B: two ON_OFF switches in ANSPRECHWERT_RISIO, one key in IMPEDANZ_MESSUNG, two in
    // FREQUENZ and two in ANSPRECHWERTE_IMPEDANZ, so 55 + 7 = 62. F adds only the two GEN_MODUS
    // keys to B, giving 57.
    const Case cases[] = {
        {1, "Dorvan", 'A', 62}, {2, "Keltis", 'A', 62}, {3, "Fenrow", 'B', 55},
        {4, "Galdon", 'B', 55}, {5, "Keltor", 'C', 54}, {7, "Jorrin", 'B', 55},
        {8, "Lusker", 'D', 60}, {9, "Porvik", 'E', 61}, {10, "Rastel", 'F', 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const DeviceType* type = FindDeviceType(c.code);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->model, c.model);
        ASSERT_TRUE(type->parameterFile);
        // Turns the letter into an enumerator by its distance from 'A', so 'C' becomes 2. This
        // needs the enumerators to be numbered from 0 in letter order; inserting one in between
        // would pair types with the wrong profile.
        const auto profile = static_cast<ParameterFileProfile>(c.profile - 'A');
        EXPECT_EQ(ParameterFileKeysFor(*type), ProfileKeys(profile));
        // The comparison above would still pass if a key vanished from both sides at once; the
        // literal count catches that.
        EXPECT_EQ(ProfileKeys(profile).size(), c.keys);
    }
    // Code 6 has an entry but no model and no parameter file, so the lookup succeeds and the key
    // list is empty. That differs from an unknown code, for which the lookup itself returns null.
    const DeviceType* six = FindDeviceType(6);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->model, nullptr);
    EXPECT_FALSE(six->parameterFile);
    EXPECT_TRUE(ParameterFileKeysFor(*six).empty());
    // 0 and 11 lie just outside the codes 1 to 10, and 255 is the largest quint8. The int cast
    // makes a failure print a number instead of a character.
    for (const quint8 code : {0, 11, 255})
        EXPECT_EQ(FindDeviceType(code), nullptr) << int(code);
}

TEST(ParameterFileProfiles, SectionsFollowInTableOrder) {
    const QStringList common1 = {"FEHLERSPEICHER", "STOP_MODUS", "SEBSTTEST_INTERVALL"};
    // These eight sections stand together in this order in every profile. What differs is which
    // sections come before them, between common1 and them, or after them.
    const QStringList relays = {"RELAIS1",     "RELAIS2",  "ALARM_RELAIS1", "ALARM_RELAIS2",
                                "BUS_ADRESSE", "BAUDRATE", "PARITÄT",       "ANSPRECHWERT_RISIO"};
    const QStringList b = QStringList{"NETZANSCHLUSS_UEBERWACHUNG", "START_CAL_TEST"} + common1 +
                          relays + QStringList{"ANSPRECHWERTE_SPANNUNG", "VERZÖGERUNGSZEITEN"};
    struct Case {
        ParameterFileProfile profile;
        QStringList sections;
    };
    const Case cases[] = {
        {ParameterFileProfile::A,
         QStringList{"NETZANSCHLUSS_UEBERWACHUNG", "START_CAL_TEST"} + common1 +
             QStringList{"IMPEDANZ_MESSUNG", "FREQUENZ"} + relays +
             QStringList{"ANSPRECHWERTE_IMPEDANZ", "ANSPRECHWERTE_SPANNUNG", "VERZÖGERUNGSZEITEN"}},
        {ParameterFileProfile::B, b},
        {ParameterFileProfile::C, QStringList{"NETZANSCHLUSS_UEBERWACHUNG"} + common1 + relays +
                                      QStringList{"ANSPRECHWERTE_SPANNUNG", "VERZÖGERUNGSZEITEN"}},
        {ParameterFileProfile::D, QStringList{"START_CAL_TEST"} + common1 +
                                      QStringList{"KAPAZITÄT"} + relays +
                                      QStringList{"ANSPRECHWERTE_SPANNUNG", "VERZÖGERUNGSZEITEN"}},
        {ParameterFileProfile::E, QStringList{"NETZANSCHLUSS_UEBERWACHUNG", "START_CAL_TEST"} +
                                      common1 + relays +
                                      QStringList{"VERZÖGERUNGSZEITEN", "BATTERIESOLLWERTE",
                                                  "CROSSFAULTWERTE", "MESSPULS_DAUER"}},
        {ParameterFileProfile::F,
         QStringList{"NETZANSCHLUSS_UEBERWACHUNG", "START_CAL_TEST"} + common1 + relays +
             QStringList{"GEN_MODUS", "ANSPRECHWERTE_SPANNUNG", "VERZÖGERUNGSZEITEN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ProfileLetter(c.profile));
        QStringList sections;
        // Records a section name only where it changes, so a run of keys counts once. A section
        // whose keys are split is listed twice: keys in X, X, Y, X give X, Y, X, and the
        // comparison fails. The isEmpty test must come first, as back() needs a non-empty list.
        for (const ParameterFileKey& key : ProfileKeys(c.profile))
            if (sections.isEmpty() || sections.back() != key.section) sections << key.section;
        EXPECT_EQ(sections, c.sections);
    }
}

// "KEY:control:form" for every key of one section of a profile.
QStringList KeysOf(ParameterFileProfile profile, const QString& section) {
    QStringList out;
    for (const ParameterFileKey& key : ProfileKeys(profile)) {
        // A section the profile lacks leaves the list empty, which is what the case of profile E
        // with ANSPRECHWERTE_SPANNUNG expects.
        if (key.section != section) continue;
        // Any form other than CheckBox and Option is written as T.
        const char* form = key.form == ValueForm::CheckBox ? "C"
                           : key.form == ValueForm::Option ? "O"
                                                           : "T";
        out << key.key + ':' + key.control + ':' + QLatin1String(form);
    }
    return out;
}

TEST(ParameterFileProfiles, SectionsThatDifferBetweenProfilesHoldTheirOwnKeys) {
    struct Case {
        ParameterFileProfile profile;
        // Held as UTF-8 bytes because the trace joins it to a std::string; names such as KAPAZITÄT
        // need fromUtf8 to compare equal.
        const char* section;
        QStringList keys;
    };
    const QStringList rOnly = {"VORWARNUNG:txtRWarnung:T", "ALARM:txtRAlarm:T"};
    const QStringList delays = {"Tein:txtTein:T", "Tan:txtTan:T", "Tab:txtTab:T"};
    const QStringList voltage = {"UNTERSPANNUNG_ON_OFF:chkUnterspg:C",
                                 "UNTERSPANNUNG:txtUnterSpg:T", "ÜBERSPANNUNG_ON_OFF:chkUeberSpg:C",
                                 "ÜBERSPANNUNG:txtUeberSpg:T"};
    // The same control can serve different keys in different profiles: opt50Hz_1uF is 50Hz under
    // FREQUENZ in A but 1uF under KAPAZITÄT in D. Renaming a control can therefore affect more
    // than one profile.
    const Case cases[] = {
        {ParameterFileProfile::A,
         "ANSPRECHWERT_RISIO",
         {"VORWARNUNG_ON_OFF:chkRWarnung:C", "VORWARNUNG:txtRWarnung:T", "ALARM_ON_OFF:chkRAlarm:C",
          "ALARM:txtRAlarm:T"}},
        {ParameterFileProfile::B, "ANSPRECHWERT_RISIO", rOnly},
        {ParameterFileProfile::E, "ANSPRECHWERT_RISIO", rOnly},
        {ParameterFileProfile::A,
         "ANSPRECHWERTE_IMPEDANZ",
         {"VORWARNUNG:txtZWarnung:T", "ALARM:txtZAlarm:T"}},
        {ParameterFileProfile::A, "IMPEDANZ_MESSUNG", {"WERT:chkZe:C"}},
        {ParameterFileProfile::A, "FREQUENZ", {"50Hz:opt50Hz_1uF:O", "60Hz:opt60Hz_10uF:O"}},
        {ParameterFileProfile::D,
         "KAPAZITÄT",
         {"1uF:opt50Hz_1uF:O", "10uF:opt60Hz_10uF:O", "20uF:opt20uF:O", "30uF:opt30uF:O",
          "40uF:opt40uF:O", "50uF:opt50uF:O"}},
        {ParameterFileProfile::A, "VERZÖGERUNGSZEITEN", delays},
        {ParameterFileProfile::F, "VERZÖGERUNGSZEITEN", delays},
        {ParameterFileProfile::E,
         "VERZÖGERUNGSZEITEN",
         {"Tein:txtTein:T", "Tan1:txtTan1:T", "Tan2:txtTan2:T", "Tab:txtTab:T"}},
        {ParameterFileProfile::C, "ANSPRECHWERTE_SPANNUNG", voltage},
        {ParameterFileProfile::E, "ANSPRECHWERTE_SPANNUNG", {}},
        {ParameterFileProfile::E, "BATTERIESOLLWERTE", {"UBattH:txtBattH:T", "UBattL:txtBattL:T"}},
        {ParameterFileProfile::E,
         "CROSSFAULTWERTE",
         {"UCrossH:txtCrossH:T", "UCrossL:txtCrossL:T"}},
        {ParameterFileProfile::E,
         "MESSPULS_DAUER",
         {"AUTO_08s:optAuto_08s:O", "AUTO_2s:optAuto_2s:O", "08s:opt_08s:O", "2s:opt_2s:O",
          "8s:opt_8s:O"}},
        {ParameterFileProfile::F, "GEN_MODUS", {"GEN:optGENmode:O", "DC:optDCmode:O"}},
        {ParameterFileProfile::B,
         "SEBSTTEST_INTERVALL",
         {"OFF:optSelfTestOff:O", "1H:optSelfTest1h:O", "24H:optSelfTest24h:O"}},
        {ParameterFileProfile::C,
         "BAUDRATE",
         {"QVX:optBaud0:O", "1200_B:optBaud1200:O", "2400_B:optBaud2400:O", "4800_B:optBaud4800:O",
          "9600_B:optBaud9600:O", "19200_B:optBaud19200:O", "38400_B:optBaud38400:O",
          "57600_B:optBaud57600:O", "115200_B:optBaud115200:O"}},
        {ParameterFileProfile::D, "PARITÄT", {"NO:optNo:O", "ODD:optOdd:O", "EVEN:optEven:O"}},
        {ParameterFileProfile::F, "RELAIS2", {"NO:optR2no:O", "NC:optR2nc:O"}},
        {ParameterFileProfile::E, "BUS_ADRESSE", {"WERT:txtAdresse:T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, ProfileLetter(c.profile)) + " " + c.section);
        EXPECT_EQ(KeysOf(c.profile, QString::fromUtf8(c.section)), c.keys);
    }
}

TEST(ParameterFileProfiles, RelayBitKeysDependOnTheProfile) {
    // The first five bits are the same in all profiles; each list below appends six more, making
    // eleven.
    const QStringList head = {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+",
                              "ALARM_L2/-"};
    const QStringList bdf = head + QStringList{"ALARM_UNTERSPANNUNG",
                                               "ALARM_UEBERSPANNUNG",
                                               "SELBSTTEST",
                                               "GERAETESTART_MIT_ALARM",
                                               "RES10",
                                               "RES11"};
    struct Case {
        ParameterFileProfile profile;
        QStringList keys;
    };
    // A name's position in the list is its bit number, so one key can sit on different bits:
    // SELBSTTEST is bit 10 in A, 8 in B and 9 in E. The RES names carry their own bit number,
    // which shows quickly whether a list has slipped.
    const Case cases[] = {
        {ParameterFileProfile::A,
         head + QStringList{"VORALARM_Z", "ALARM_Z", "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG",
                            "SELBSTTEST", "GERAETESTART_MIT_ALARM"}},
        {ParameterFileProfile::B, bdf},
        {ParameterFileProfile::C, head + QStringList{"ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG",
                                                     "SELBSTTEST", "RES9", "RES10", "RES11"}},
        {ParameterFileProfile::D, bdf},
        {ParameterFileProfile::E,
         head + QStringList{"ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "BATTERIESPANNUNG_OK",
                            "SELBSTTEST", "GERAETESTART_MIT_ALARM", "RES11"}},
        {ParameterFileProfile::F, bdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ProfileLetter(c.profile));
        for (int relay = 1; relay <= 2; ++relay) {
            QStringList expected;
            // Bits count from 1 and the list from 0, hence bit - 1. Each list must hold at least
            // AlarmBitCount names, or the index runs past its end.
            for (int bit = 1; bit <= AlarmBitCount; ++bit)
                expected << QStringLiteral("%1:chkR%2_Bit_%3:C")
                                .arg(c.keys[bit - 1])
                                .arg(relay)
                                .arg(bit, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(KeysOf(c.profile, QStringLiteral("ALARM_RELAIS%1").arg(relay)), expected);
        }
    }
    // Bit 0 and bit 12 fall on either side of the valid range, and None has no name even for bit
    // 1; all three give an empty key.
    EXPECT_EQ(RelayBitKey(RelayAlarms::WithImpedance, 0), "");
    EXPECT_EQ(RelayBitKey(RelayAlarms::WithImpedance, 12), "");
    EXPECT_EQ(RelayBitKey(RelayAlarms::None, 1), "");
}

TEST(ParameterFileProfiles, NoProfileNamesAKeyOrAControlTwice) {
    for (const ParameterFileProfile profile : kAll) {
        SCOPED_TRACE(ProfileLetter(profile));
        QSet<QString> keys;  // the reader finds keys without regard to case
        QSet<QString> controls;
        for (const ParameterFileKey& key : ProfileKeys(profile)) {
            // The section is part of the entry because a key may recur in another section, as
            // VORWARNUNG does in A under ANSPRECHWERT_RISIO and ANSPRECHWERTE_IMPEDANZ.
            keys.insert((key.section + '/' + key.key).toUpper());
            // Controls must be unique across the whole profile, whatever the section, and are
            // compared with regard to case. Checking before the insert lets the message name the
            // repeated control.
            EXPECT_FALSE(controls.contains(key.control)) << key.control.toStdString();
            controls.insert(key.control);
        }
        // A repeated key collapses in the set, so one duplicate among 55 keys would leave 54. The
        // cast keeps both sides signed.
        EXPECT_EQ(keys.size(), static_cast<qsizetype>(ProfileKeys(profile).size()));
    }
}

}  // namespace
}  // namespace varnex
