#include "monitor/fault_location.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/conversions.h"
#include "common/device_types.h"

namespace varnex {

namespace {

constexpr std::array<const char*, 1> ModbusNoLocation{"---"};
constexpr std::array<const char*, 2> QvxNoLocation{"", "-"};

// Where a side's label would reach the limit and beyond (the far end of the range).
constexpr double OneSide = 100;
// Side of the fault: a location within this distance of the middle is neither side.
constexpr double SideThreshold = 15;

const QString NoResistance = QStringLiteral("---");

bool HoldsDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// R x 200 / divisor as a label: the rounded value, or the limit text once it reaches the limit.
QString SideResistance(double r, double divisor, qint32 limit) {
    const double value = r * 200 / divisor;
    const std::optional<qint32> rounded = RoundToInteger<qint32>(value);
    if (!rounded) return value > 0 ? RfLimitText(limit) : NoResistance;
    if (*rounded >= limit) return RfLimitText(limit);
    return NumberToText(*rounded);
}

}  // namespace

std::optional<qint32> RfDisplayLimit(quint8 deviceTypeCode) {
    const qint32 limit = DeviceTypeOf(deviceTypeCode).rfDisplayLimit;
    if (limit == 0) return std::nullopt;
    return limit;
}

QString RfLimitText(qint32 limit) { return QStringLiteral(">") + NumberToText(limit); }

std::span<const char* const> ModbusNoLocationTexts() { return ModbusNoLocation; }
std::span<const char* const> QvxNoLocationTexts() { return QvxNoLocation; }

FaultLocationView ComputeFaultLocation(const QString& locationCaption,
                                       const QString& resistanceCaption, quint8 deviceTypeCode,
                                       std::span<const char* const> noLocationTexts) {
    for (const char* text : noLocationTexts)
        if (locationCaption == QString::fromLatin1(text)) return {QStringLiteral("~"), 0, NoResistance, NoResistance};

    FaultLocationView view;
    const double f = TextToNumber(locationCaption);
    view.sign = f > SideThreshold ? QStringLiteral("+") : f < -SideThreshold ? QStringLiteral("-") : QStringLiteral("~");
    view.slider = static_cast<int>(std::clamp(std::nearbyint(f), double(FaultSliderMin), double(FaultSliderMax)));

    const std::optional<qint32> limit = RfDisplayLimit(deviceTypeCode);
    // A location beyond either conductor, or no resistance reading, leaves nothing to compute.
    if (!limit || f < -OneSide || f > OneSide || !HoldsDigit(resistanceCaption)) {
        view.rePos = NoResistance;
        view.reNeg = NoResistance;
        return view;
    }
    const double r = TextToNumber(resistanceCaption);
    view.reNeg = f == OneSide ? RfLimitText(*limit) : SideResistance(r, OneSide - f, *limit);
    view.rePos = f == -OneSide ? RfLimitText(*limit) : SideResistance(r, OneSide + f, *limit);
    return view;
}

}  // namespace varnex
