#pragma once

// The device types of the series: one row per type code with everything the program needs to
// know about a type. The row holds plain values; each folder's own tables say what they mean
// (the legend texts of a legend set, the ranges of a range set, the parameters of a family).
// Code asks the row, never "is the type 9".

#include <QString>
#include <QtGlobal>
#include <vector>

namespace varnex {

// The group of types whose parameters are alike: which of the measurement-specific parameter
// groups the type has, and how the parameter window is set up for it.
enum class DeviceFamily : quint8 {
    Impedance,    // impedance (Z) measurement with its mains frequency and the R activation flags
    Capacitance,  // the system leakage capacitance
    Battery,      // battery and crossfault limits, measuring pulse, a response delay per relay
    Generator,    // generator variant mode
    Plain,        // none of these groups
};
inline constexpr int DeviceFamilyCount = 5;

// Settings a type has or lacks beside those of its family.
enum DeviceFeature : unsigned {
    MainsMonitoring = 1u << 0,   // mains connection monitoring
    StartWithCalTest = 1u << 1,  // device start with mains adjustment and self test
    QvxBaudRate = 1u << 2,       // baud rate and protocol settable under QVX
    Calibration = 1u << 3,       // the monitor's calibration command
};

// The monitor window the main window opens under Modbus.
enum class MonitorKind : quint8 { Standard, Battery };

// The row legends of the monitor window (monitor/monitor_legends.cpp).
enum class ModbusLegends : quint8 { A, B, C, D };
enum class QvxLegends : quint8 { None, Q1, Q2, Q3, Q4, Q5 };

// How the monitor shows the voltages among the nine measurement rows.
enum class RowFormats : quint8 {
    Ac,          // rows 2, 4 and 5 without decimals
    Dc,          // rows 2, 4 and 5 with one decimal
    DcWithRms,   // as Dc, and rows 1 and 7 are voltages with one decimal too
};

// The response-value ranges of the parameter window, with the captions that show them
// (parameters/parameter_catalogue.cpp); named by the R prewarning and overvoltage maxima.
enum class RangeSet : quint8 { R990U500, R500U1150, R500U1100, R100U144, R5000, R200U500, Other };

// What the alarm bits of the two relays stand for: their captions in the parameter window and
// their keys in the parameter file.
enum class RelayAlarms : quint8 {
    None,             // no captions; the boxes keep what they show
    WithImpedance,    // eleven alarms, the impedance ones among them
    Standard,         // nine alarms
    WithoutStart,     // eight: no device start with alarm
    WithBattery,      // ten, battery voltage among them
};

struct DeviceType {
    quint8 code;
    std::vector<const char*> modbusIdentities;  // the identity texts that give the code
    std::vector<const char*> qvxIdentities;
    const char* model;  // the model word of the parameter-file messages; nullptr: none
    DeviceFamily family;
    unsigned features;  // DeviceFeature bits
    MonitorKind monitor;
    ModbusLegends modbusLegends;
    QvxLegends qvxLegends;
    RowFormats rowFormats;
    qint32 rfDisplayLimit;  // kOhm; 0: the fault resistances always show "---"
    RangeSet ranges;
    RelayAlarms relayAlarms;
    // Whether the parameter window saves and loads its parameters as a file (with the keys of
    // the parameters it has).
    bool parameterFile;

    bool Has(DeviceFeature feature) const { return (features & feature) != 0; }
    bool Is(DeviceFamily f) const { return family == f; }
};

// The known types, one row each, by ascending code.
const std::vector<DeviceType>& DeviceTypes();
// The row of a code; nullptr for a code no type has (0 = none detected yet).
const DeviceType* FindDeviceType(int code);
// The row of a code, or for a code no type has the row that describes "any other code".
const DeviceType& DeviceTypeOf(int code);

// The code of an identity no row names.
inline constexpr quint8 UnknownIdentityTypeCode = 1;

// Which device types have something (a parameter, a QVX command): those of the families named,
// and of them only the ones with the feature named.
class TypeFilter {
public:
    static constexpr TypeFilter Every() { return TypeFilter(AllFamilies, 0); }
    static constexpr TypeFilter Only(DeviceFamily family) { return TypeFilter(Bit(family), 0); }
    static constexpr TypeFilter AllBut(DeviceFamily family) {
        return TypeFilter(static_cast<quint8>(AllFamilies & ~Bit(family)), 0);
    }
    static constexpr TypeFilter With(DeviceFeature feature) { return TypeFilter(AllFamilies, feature); }

    bool Matches(const DeviceType& type) const {
        return (families_ & Bit(type.family)) != 0 && (type.features & feature_) == feature_;
    }
    bool Has(int code) const { return Matches(DeviceTypeOf(code)); }
    // The types both filters pick.
    constexpr TypeFilter And(const TypeFilter& other) const {
        return TypeFilter(static_cast<quint8>(families_ & other.families_), feature_ | other.feature_);
    }
    constexpr bool operator==(const TypeFilter&) const = default;

private:
    static constexpr quint8 AllFamilies = (1u << DeviceFamilyCount) - 1;
    static constexpr quint8 Bit(DeviceFamily family) { return static_cast<quint8>(1u << static_cast<int>(family)); }
    constexpr TypeFilter(quint8 families, unsigned feature) : families_(families), feature_(feature) {}
    quint8 families_;
    unsigned feature_;
};

}  // namespace varnex
