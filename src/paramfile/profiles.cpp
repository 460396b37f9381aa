/*
 * Turns one table of sections, keys and controls into an ordered key list for each profile from A
 * to F. ProfileKeys builds the six lists on its first call; BuildKeys takes the rows whose letters
 * include the profile and copies their keys, or generates one key per alarm bit for a relay row.
 * The order of rows, and of keys within a row, is the order in the finished list. Both tables are
 * constant, so a list never changes once built.
 */
#include "paramfile/profiles.h"

#include <cstring>

namespace varnex {

namespace {

constexpr ValueForm C = ValueForm::CheckBox;
constexpr ValueForm O = ValueForm::Option;
constexpr ValueForm T = ValueForm::Text;

// A row holds its number, the section, the letters of its profiles, its keys and, for alarm
// relays, the relay number. A section whose keys differ by profile has two rows with no letter in
// common, such as 16a for A and 16b for B to F; a shared letter would put the section into that
// list twice. One control can serve different keys: opt50Hz_1uF is 50Hz in profile A and 1uF in D.
// The spellings go into the keys unchanged, so altering one alters the name a value is stored and
// looked up under.
const std::vector<ProfileRow> kRows = {
    {"1", "NETZANSCHLUSS_UEBERWACHUNG", "ABCEF", {{"WERT", "chkAnkop", C}}},
    {"2", "START_CAL_TEST", "ABDEF", {{"WERT", "chkCalTest", C}}},
    {"3", "FEHLERSPEICHER", "ABCDEF", {{"WERT", "chkMemory", C}}},
    {"4", "STOP_MODUS", "ABCDEF", {{"WERT", "chkStopMod", C}}},
    {"5",
     "SEBSTTEST_INTERVALL",
     "ABCDEF",
     {{"OFF", "optSelfTestOff", O}, {"1H", "optSelfTest1h", O}, {"24H", "optSelfTest24h", O}}},
    {"6", "IMPEDANZ_MESSUNG", "A", {{"WERT", "chkZe", C}}},
    {"7", "FREQUENZ", "A", {{"50Hz", "opt50Hz_1uF", O}, {"60Hz", "opt60Hz_10uF", O}}},
    {"8",
     "KAPAZITÄT",
     "D",
     {{"1uF", "opt50Hz_1uF", O},
      {"10uF", "opt60Hz_10uF", O},
      {"20uF", "opt20uF", O},
      {"30uF", "opt30uF", O},
      {"40uF", "opt40uF", O},
      {"50uF", "opt50uF", O}}},
    {"9", "RELAIS1", "ABCDEF", {{"NO", "optR1no", O}, {"NC", "optR1nc", O}}},
    {"10", "RELAIS2", "ABCDEF", {{"NO", "optR2no", O}, {"NC", "optR2nc", O}}},
    {"11", "ALARM_RELAIS1", "ABCDEF", {}, 1},
    {"12", "ALARM_RELAIS2", "ABCDEF", {}, 2},
    {"13", "BUS_ADRESSE", "ABCDEF", {{"WERT", "txtAdresse", T}}},
    {"14",
     "BAUDRATE",
     "ABCDEF",
     {{"QVX", "optBaud0", O},
      {"1200_B", "optBaud1200", O},
      {"2400_B", "optBaud2400", O},
      {"4800_B", "optBaud4800", O},
      {"9600_B", "optBaud9600", O},
      {"19200_B", "optBaud19200", O},
      {"38400_B", "optBaud38400", O},
      {"57600_B", "optBaud57600", O},
      {"115200_B", "optBaud115200", O}}},
    {"15", "PARITÄT", "ABCDEF", {{"NO", "optNo", O}, {"ODD", "optOdd", O}, {"EVEN", "optEven", O}}},
    {"16a",
     "ANSPRECHWERT_RISIO",
     "A",
     {{"VORWARNUNG_ON_OFF", "chkRWarnung", C},
      {"VORWARNUNG", "txtRWarnung", T},
      {"ALARM_ON_OFF", "chkRAlarm", C},
      {"ALARM", "txtRAlarm", T}}},
    {"16b",
     "ANSPRECHWERT_RISIO",
     "BCDEF",
     {{"VORWARNUNG", "txtRWarnung", T}, {"ALARM", "txtRAlarm", T}}},
    {"17",
     "ANSPRECHWERTE_IMPEDANZ",
     "A",
     {{"VORWARNUNG", "txtZWarnung", T}, {"ALARM", "txtZAlarm", T}}},
    {"18", "GEN_MODUS", "F", {{"GEN", "optGENmode", O}, {"DC", "optDCmode", O}}},
    {"19",
     "ANSPRECHWERTE_SPANNUNG",
     "ABCDF",
     {{"UNTERSPANNUNG_ON_OFF", "chkUnterspg", C},
      {"UNTERSPANNUNG", "txtUnterSpg", T},
      {"ÜBERSPANNUNG_ON_OFF", "chkUeberSpg", C},
      {"ÜBERSPANNUNG", "txtUeberSpg", T}}},
    {"20a",
     "VERZÖGERUNGSZEITEN",
     "ABCDF",
     {{"Tein", "txtTein", T}, {"Tan", "txtTan", T}, {"Tab", "txtTab", T}}},
    {"20b",
     "VERZÖGERUNGSZEITEN",
     "E",
     {{"Tein", "txtTein", T},
      {"Tan1", "txtTan1", T},
      {"Tan2", "txtTan2", T},
      {"Tab", "txtTab", T}}},
    {"21", "BATTERIESOLLWERTE", "E", {{"UBattH", "txtBattH", T}, {"UBattL", "txtBattL", T}}},
    {"22", "CROSSFAULTWERTE", "E", {{"UCrossH", "txtCrossH", T}, {"UCrossL", "txtCrossL", T}}},
    {"23",
     "MESSPULS_DAUER",
     "E",
     {{"AUTO_08s", "optAuto_08s", O},
      {"AUTO_2s", "optAuto_2s", O},
      {"08s", "opt_08s", O},
      {"2s", "opt_2s", O},
      {"8s", "opt_8s", O}}},
};

// Alarm-bit keys 01 to 11 per group of profiles.
struct RelayBitColumn {
    const char* profiles;
    // Bit n is at index n - 1, so the position of a name decides its bit.
    std::array<const char*, kRelayBits> keys;
};

// The same bit has different names by profile: SELBSTTEST is bit 10 in A, 9 in E and 8 in the
// others. Each letter from A to F stands in one column; a letter in none would give empty key
// names.
const RelayBitColumn kRelayBitColumns[] = {
    {"A",
     {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+", "ALARM_L2/-", "VORALARM_Z",
      "ALARM_Z", "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "SELBSTTEST",
      "GERAETESTART_MIT_ALARM"}},
    {"BDF",
     {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+", "ALARM_L2/-",
      "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "SELBSTTEST", "GERAETESTART_MIT_ALARM", "RES10",
      "RES11"}},
    {"C",
     {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+", "ALARM_L2/-",
      "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "SELBSTTEST", "RES9", "RES10", "RES11"}},
    {"E",
     {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+", "ALARM_L2/-",
      "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "BATTERIESPANNUNG_OK", "SELBSTTEST",
      "GERAETESTART_MIT_ALARM", "RES11"}},
};

// Looks for the profile's letter in the string: "ABDEF" marks every profile but C.
bool Marks(const char* profiles, ParameterFileProfile profile) {
    return std::strchr(profiles, ProfileLetter(profile)) != nullptr;
}

std::vector<ParameterFileKey> BuildKeys(ParameterFileProfile profile) {
    std::vector<ParameterFileKey> keys;
    for (const ProfileRow& row : kRows) {
        if (!Marks(row.profiles, profile)) continue;
        // Names such as KAPAZITÄT hold umlauts and need UTF-8; the relay bit names are plain
        // ASCII, so RelayBitKey can use Latin-1.
        const QString section = QString::fromUtf8(row.section);
        // A relay row has an empty key list; its keys come from the bit column of the profile, so
        // one row serves all profiles despite their different names.
        if (row.relay != 0) {
            for (int bit = 1; bit <= kRelayBits; ++bit)
                keys.push_back({section, RelayBitKey(profile, bit), AlarmBitControlName(row.relay, bit),
                                ValueForm::CheckBox});
            continue;
        }
        for (const RowKey& k : row.keys)
            keys.push_back(
                {section, QString::fromUtf8(k.key), QString::fromUtf8(k.control), k.form});
    }
    return keys;
}

}  // namespace

// The bit is padded to two digits: relay 1, bit 3 gives chkR1_Bit_03. The result must match the
// name of the check box in the window.
QString AlarmBitControlName(int relay, int bit) {
    return QStringLiteral("chkR%1_Bit_%2").arg(relay).arg(bit, 2, 10, QLatin1Char('0'));
}

const std::vector<ProfileRow>& ProfileRows() {
    return kRows;
}

// Needs the enumerators to run from A in letter order without gaps, starting at 0: value 2 gives
// 'C'.
char ProfileLetter(ParameterFileProfile profile) {
    return static_cast<char>('A' + static_cast<int>(profile));
}

QString RelayBitKey(ParameterFileProfile profile, int bit) {
    // Bits count from 1. Anything outside the range gives an empty text before it can reach the
    // array index below.
    if (bit < 1 || bit > kRelayBits) return QString();
    for (const RelayBitColumn& column : kRelayBitColumns)
        if (Marks(column.profiles, profile))
            return QString::fromLatin1(column.keys[static_cast<std::size_t>(bit - 1)]);
    return QString();
}

// The lists live until the program ends, so callers may keep the reference. They must stand in
// enumerator order, because the profile's value is the index; a new profile needs an entry here
// and a larger array size.
const std::vector<ParameterFileKey>& ProfileKeys(ParameterFileProfile profile) {
    static const std::array<std::vector<ParameterFileKey>, 6> keys = {
        BuildKeys(ParameterFileProfile::A), BuildKeys(ParameterFileProfile::B),
        BuildKeys(ParameterFileProfile::C), BuildKeys(ParameterFileProfile::D),
        BuildKeys(ParameterFileProfile::E), BuildKeys(ParameterFileProfile::F),
    };
    return keys[static_cast<std::size_t>(profile)];
}

}  // namespace varnex
