#pragma once

#include <QString>
#include <array>
#include <vector>

#include "common/device_types.h"

namespace varnex {

// How a key stores its control.
enum class ValueForm {
    CheckBox,  // the state as "0", "1" or "2"
    Option,    // the locale's word for true or false
    Text,      // the text as it stands
};

inline constexpr const char* kHeaderSection = "SENTROVA";
inline constexpr const char* kHeaderKey = "NAME";

// One key of a row: its name in the file and the control it stores.
struct RowKey {
    const char* key;  // UTF-8; umlauts become single bytes in the file
    const char* control;
    ValueForm form;
};

// The key sets of a ParameterFile (the profile file the parameter window saves and loads) are
// the ParameterFileProfile a device type names (common/device_types.h).

// One row of the key table. The profiles write their rows top to bottom, each row's keys in
// order. A relay row's keys are the bit keys of the profile (RelayBitKey), for the controls
// chkR1_Bit_01 to chkR1_Bit_11 of relay 1 and chkR2_Bit_01 to chkR2_Bit_11 of relay 2.
struct ProfileRow {
    const char* id;        // "16a"
    const char* section;   // UTF-8
    const char* profiles;  // the profiles that write the row, as letters: "ABCEF"
    std::vector<RowKey> keys;
    int relay = 0;  // 1 or 2 for the alarm-assignment rows, else 0
};

const std::vector<ProfileRow>& ProfileRows();

inline constexpr int kRelayBits = 11;
// The parameter window's box of alarm bit `bit` of relay `relay`: "chkR1_Bit_01" ..
// "chkR2_Bit_11".
QString AlarmBitControlName(int relay, int bit);
// The key of alarm bit `bit` (1 to 11) in ALARM_RELAIS1 and ALARM_RELAIS2.
QString RelayBitKey(ParameterFileProfile profile, int bit);

// One key of a profile with its section and control, as the writer and reader walk them.
struct ParameterFileKey {
    QString section;
    QString key;
    QString control;
    ValueForm form;
};

// Every key of the profile after the header, in the order they are written.
const std::vector<ParameterFileKey>& ProfileKeys(ParameterFileProfile profile);

char ProfileLetter(ParameterFileProfile profile);

}  // namespace varnex
