#include "common/device_types.h"

namespace varnex {

namespace {

using F = DeviceFamily;
constexpr unsigned AllFeatures = MainsMonitoring | StartWithCalTest | QvxBaudRate | Calibration;

// Each row: code; Modbus identities; QVX identities; model word; family; features;
//   monitor window, Modbus legends, QVX legends, row formats, Rf display limit;
//   range set, relay alarms; parameter file.
// Built on first use, so that a table elsewhere built at start-up may already ask it.
// clang-format off
const std::vector<DeviceType>& Rows() {
    static const std::vector<DeviceType> rows = {
        {1, {"Dorvan-T8X-1"}, {"DORVAN"}, "Dorvan", F::Impedance, AllFeatures,
         MonitorKind::Standard, ModbusLegends::A, QvxLegends::Q1, RowFormats::Ac, 4000,
         RangeSet::R990U500, RelayAlarms::WithImpedance, true},
        {2, {"Keltis-T8X-1"}, {"KELTIS"}, "Keltis", F::Impedance, AllFeatures,
         MonitorKind::Standard, ModbusLegends::A, QvxLegends::Q1, RowFormats::Ac, 4000,
         RangeSet::R990U500, RelayAlarms::WithImpedance, true},
        {3, {"Fenrow-T83-1", "Fenrow-T8-1"}, {"FENROW"}, "Fenrow", F::Plain, AllFeatures,
         MonitorKind::Standard, ModbusLegends::B, QvxLegends::Q2, RowFormats::Ac, 1000,
         RangeSet::R500U1150, RelayAlarms::Standard, true},
        {4, {"Galdon-T8-6", "Galdon-T8-1"}, {"GALDON"}, "Galdon", F::Plain, AllFeatures,
         MonitorKind::Standard, ModbusLegends::B, QvxLegends::Q2, RowFormats::Ac, 1000,
         RangeSet::R500U1150, RelayAlarms::Standard, true},
        {5, {"Keltor-T8X-1"}, {"KELTOR"}, "Keltor", F::Plain, AllFeatures & ~StartWithCalTest,
         MonitorKind::Standard, ModbusLegends::B, QvxLegends::Q2, RowFormats::Ac, 5000,
         RangeSet::R500U1150, RelayAlarms::WithoutStart, true},
        // No parameter file, no relay captions, no baud rate under QVX.
        {6, {"Harvel-T8-1"}, {"HARVEL"}, nullptr, F::Plain, AllFeatures & ~QvxBaudRate,
         MonitorKind::Standard, ModbusLegends::A, QvxLegends::Q2, RowFormats::Ac, 4000,
         RangeSet::R990U500, RelayAlarms::None, false},
        {7, {"Jorrin-T8-1"}, {"JORRIN"}, "Jorrin", F::Plain, AllFeatures,
         MonitorKind::Standard, ModbusLegends::B, QvxLegends::Q2, RowFormats::Ac, 4000,
         RangeSet::R500U1100, RelayAlarms::Standard, true},
        {8, {"Lusker-T8-1"}, {"LUSKER"}, "Lusker", F::Capacitance, AllFeatures & ~MainsMonitoring,
         MonitorKind::Standard, ModbusLegends::C, QvxLegends::Q3, RowFormats::DcWithRms, 1000,
         RangeSet::R100U144, RelayAlarms::Standard, true},
        // Both models of the battery variant; the files name it by the second.
        {9, {"Marnet-T8-1", "Porvik-T8-1"}, {"MARNET", "PORVIK"}, "Porvik", F::Battery, AllFeatures & ~Calibration,
         MonitorKind::Battery, ModbusLegends::D, QvxLegends::Q4, RowFormats::Dc, 0,
         RangeSet::R5000, RelayAlarms::WithBattery, true},
        {10, {"Rastel-T8-1"}, {"RASTEL"}, "Rastel", F::Generator, AllFeatures,
         MonitorKind::Standard, ModbusLegends::B, QvxLegends::Q5, RowFormats::Ac, 2000,
         RangeSet::R200U500, RelayAlarms::Standard, true},
    };
    return rows;
}

// Any other code: a plain type with every feature, no legends of its own under QVX, no fault
// resistances, empty range captions, no parameter file.
const DeviceType& Other() {
    static const DeviceType other = {0, {}, {}, nullptr, F::Plain, AllFeatures,
        MonitorKind::Standard, ModbusLegends::A, QvxLegends::None, RowFormats::Ac, 0,
        RangeSet::Other, RelayAlarms::None, false};
    return other;
}
// clang-format on

}  // namespace

const std::vector<DeviceType>& DeviceTypes() { return Rows(); }

const DeviceType* FindDeviceType(int code) {
    for (const DeviceType& type : Rows())
        if (type.code == code) return &type;
    return nullptr;
}

const DeviceType& DeviceTypeOf(int code) {
    const DeviceType* type = FindDeviceType(code);
    return type ? *type : Other();
}

}  // namespace varnex
