#pragma once

// The fault-location display both monitor loops show after each pass: the side of the
// insulation fault, the slider position and the fault resistances towards either conductor.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

namespace varnex {

// The largest fault resistance (kOhm) the resistance labels show as a number, by device type;
// nothing for a type whose labels always show "---".
std::optional<qint32> RfDisplayLimit(quint8 deviceTypeCode);
// ">" and NumberToText of the limit: "> 4000".
QString RfLimitText(qint32 limit);

inline constexpr int FaultSliderMin = -100;
inline constexpr int FaultSliderMax = 100;

struct FaultLocationView {
    QString sign;    // lblFehlerVorzeichen: "+", "-" or "~"
    int slider = 0;  // Slider1, within -100..100
    QString rePos;   // lblRePos, Rf+
    QString reNeg;   // lblReNeg, Rf-
    bool operator==(const FaultLocationView&) const = default;
};

// The captions that mean "no location": "---" under Modbus, an empty caption or "-" under QVX.
std::span<const char* const> ModbusNoLocationTexts();
std::span<const char* const> QvxNoLocationTexts();

// From the caption of the location row and the caption of row 0 (the insulation resistance in
// kOhm). A location outside -100..100 puts the slider at its end and gives no resistances; so
// does a row 0 without a number. Results beyond a 32-bit integer show as the limit text (or
// "---" where they are negative).
FaultLocationView ComputeFaultLocation(const QString& locationCaption,
                                       const QString& resistanceCaption, quint8 deviceTypeCode,
                                       std::span<const char* const> noLocationTexts);

}  // namespace varnex
