#include "monitor/battery_evaluation.h"

#include <array>
#include <cmath>

#include "common/conversions.h"
#include "common/lamp_colours.h"
#include "monitor/record_decoding.h"

namespace varnex {

namespace {

enum class Next { Nothing, Pole, Balance };

// The status of the string by the lamps of rows 2 and 4. The red/green pair depends on the
// cross-fault test as well: `crossFault` tells which outcome of it a line is for.
struct StatusRule {
    quint32 lamp2;
    quint32 lamp4;
    std::optional<bool> crossFault;
    const char* caption;
    quint32 colour;
    Next next;
};

constexpr std::array<StatusRule, 5> kStatusRules{{
    {LampColour::Red, LampColour::Green, true, "unrelevanter Crossfault", LampColour::Green, Next::Pole},
    {LampColour::Red, LampColour::Green, false, "CrossFault", LampColour::Red, Next::Nothing},
    // An open string is shown on the same green as the OK state.
    {LampColour::Green, LampColour::Red, {}, "Strang offen", LampColour::Green, Next::Pole},
    {LampColour::Red, LampColour::Red, {}, "Spannungsfehler", LampColour::Red, Next::Nothing},
    {LampColour::Green, LampColour::Green, {}, "Batteriespannung OK", LampColour::Green, Next::Balance},
}};
constexpr StatusRule kUndetermined{0, 0, {}, "---", LampColour::Grey, Next::Nothing};

// The balance formulas form 2 x Rf as a 32-bit integer.
constexpr qint32 kBalanceResistanceBound = 1 << 30;

const QString& NoValue() {
    static const QString text = QString::fromLatin1(NoValueText);
    return text;
}

std::optional<double> Local(const QString& text) { return LocaleTextToNumber(text); }

// One decimal, grouped, as every number of the result block is shown; "---" for a value that
// is not a number.
QString Shown(double value) { return std::isfinite(value) ? FormatFixed(value, 1, true) : NoValue(); }

void NoValues(BatteryResult& r) {
    r.Label33 = NoValue();
    r.Label34 = NoValue();
    r.Label35 = NoValue();
}

// All three comparisons strict. The L- voltage is compared with the resistance reading.
bool CrossFaultTest(const BatteryInputs& in) {
    const auto r = Local(in.resistance);
    const auto u2 = Local(in.stringVoltage);
    const auto u4 = Local(in.plusVoltage);
    const auto u5 = Local(in.minusVoltage);
    // A reading that is no number cannot show the cross fault to be irrelevant.
    if (!r || !u2 || !u4 || !u5) return false;
    return *r < 100 && std::fabs(*u4) > *u2 && std::fabs(*u5) > *r;
}

const StatusRule& Status(const BatteryInputs& in) {
    for (const StatusRule& rule : kStatusRules) {
        if (rule.lamp2 != in.lamp2 || rule.lamp4 != in.lamp4) continue;
        if (rule.crossFault && *rule.crossFault != CrossFaultTest(in)) continue;
        return rule;
    }
    return kUndetermined;
}

std::optional<qint32> Rounded(double value) { return RoundToInteger<qint32>(value); }

// The fault resistance with the offset resistance taken out: R = Rf parallel to the offset.
std::optional<qint32> WithoutOffset(double r, double offset) {
    if (!std::isfinite(r) || r == 0) return std::nullopt;
    const double conductance = 1 / r - 1 / offset;
    if (conductance == 0) return std::nullopt;  // R equal to the offset
    return Rounded(1 / conductance);
}

// The pole evaluation reads the correction with TextToNumber, the uncorrected reading in the
// locale.
std::optional<qint32> PoleFaultResistance(const BatteryInputs& in) {
    if (in.correction == 1) {
        const double offset = TextToNumber(in.offsetResistance);
        if (offset > 0) return WithoutOffset(TextToNumber(in.resistance), offset);
        return Rounded(TextToNumber(in.resistance));
    }
    return Rounded(*Local(in.resistance));
}

// The balance evaluation reads everything in the locale. A correction asked for whose offset
// is no number cannot be made.
std::optional<qint32> BalanceFaultResistance(const BatteryInputs& in) {
    const double r = *Local(in.resistance);
    if (in.correction == 1) {
        const auto offset = Local(in.offsetResistance);
        if (!offset) return std::nullopt;
        if (*offset > 0) return WithoutOffset(r, *offset);
    }
    return Rounded(r);
}

// The pole-to-fault voltage as Label33 shows it, divided by the module voltage; the
// counts rest on the rounded value shown. Nothing when either is no number: then Label34 and
// Label35 show "---".
std::optional<double> ModulesToFault(const BatteryInputs& in, BatteryResult& r) {
    const auto shownVoltage = Local(r.Label33);
    const auto moduleVoltage = Local(in.moduleVoltage);
    if (!shownVoltage || !moduleVoltage || *moduleVoltage == 0) {
        r.Label34 = NoValue();
        r.Label35 = NoValue();
        return std::nullopt;
    }
    return *shownVoltage / *moduleVoltage;
}

// Label35 as shown, read back; nothing (and Label34 "---") when it shows no number.
std::optional<double> ShownModules(BatteryResult& r) {
    const auto shown = Local(r.Label35);
    if (!shown) r.Label34 = NoValue();
    return shown;
}

void PlusPole(const BatteryInputs& in, double u4, qint32 rf, double limit, BatteryResult& r) {
    r.Label25 = QString::fromLatin1(CountFromPlus);
    const double v = u4 * (rf / 120.0 + 1);
    r.Label33 = v <= limit ? Shown(v) : NoValue();  // a limit that is no number admits nothing
    const auto k = ModulesToFault(in, r);
    if (!k) return;
    r.Label35 = Shown(*k);
    const auto shownModules = ShownModules(r);
    // The module number is counted from the modules shown; otherwise Label34 keeps its value.
    if (shownModules && *shownModules > 0) {
        const auto count = Local(in.moduleCount);
        r.Label34 = count ? Shown(*count - std::fabs(*shownModules)) : NoValue();
    }
}

// The L- side is chosen by the L+ voltage and computed from the L- voltage.
void MinusPole(const BatteryInputs& in, qint32 rf, double limit, BatteryResult& r) {
    r.Label25 = QString::fromLatin1(CountFromMinus);
    const auto u5 = Local(in.minusVoltage);
    if (!u5) return NoValues(r);
    const double v = *u5 * (rf / 120.0 + 1);
    r.Label33 = std::fabs(v) <= limit ? Shown(v) : NoValue();
    const auto k = ModulesToFault(in, r);
    if (!k) return;
    r.Label35 = Shown(-*k);
    const auto shownModules = ShownModules(r);
    if (shownModules && *k < 0) r.Label34 = Shown(std::fabs(*shownModules));  // otherwise kept
}

void PoleEvaluation(const BatteryInputs& in, double limit, BatteryResult& r) {
    if (!IsNumericText(in.resistance)) return NoValues(r);
    const auto rf = PoleFaultResistance(in);
    const auto u4 = Local(in.plusVoltage);
    if (!rf || !u4) return NoValues(r);
    if (*u4 >= 0.5) return PlusPole(in, *u4, *rf, limit, r);
    if (*u4 <= -0.5) return MinusPole(in, *rf, limit, r);
    NoValues(r);  // no pole stands out; Label25 keeps its caption
}

void BalanceEvaluation(const BatteryInputs& in, BatteryResult& r) {
    if (!IsNumericText(in.resistance)) return NoValues(r);
    const auto rf = BalanceFaultResistance(in);
    if (!rf || *rf > TextToNumber(in.moduleLimit)) return NoValues(r);
    if (*rf >= kBalanceResistanceBound || *rf <= -kBalanceResistanceBound) return NoValues(r);
    const auto u2 = Local(in.stringVoltage);
    const auto u4 = Local(in.plusVoltage);
    const auto u5 = Local(in.minusVoltage);
    if (!u2 || !u4 || !u5 || *u2 == 0) return NoValues(r);
    const double p = 100 * (*u4 + *u5) / *u2;
    const double denominator = (118.8 + *rf) * (100 - p) / 100 - *rf;
    if (denominator == 0) return NoValues(r);
    const double rx = 237.6 * *rf / denominator;
    if (rx == 0 || !std::isfinite(rx)) return NoValues(r);
    const qint32 twiceRf = 2 * *rf;
    const double q = twiceRf / rx * 100 - 100;
    if (!std::isfinite(q)) return NoValues(r);
    r.Label25 = QString::fromLatin1(q < 0 ? CountFromMinus : CountFromPlus);
    const auto n = Local(in.moduleCount);
    if (!n || *n == 0) return NoValues(r);
    const double perModule = 200 / *n;
    double fromPole = *n / 2 - std::fabs(q / perModule);
    double moduleNumber = *n / 2 + q / perModule;
    if (*n < moduleNumber) {
        moduleNumber = *n;
        fromPole = 0;
    }
    r.Label33 = NoValue();
    r.Label34 = Shown(moduleNumber);
    r.Label35 = Shown(fromPole);
}

}  // namespace

BatteryResult BatteryEvaluation(const BatteryInputs& in) {
    // TextToNumber stops at a comma: "10,73" counts as 10 here.
    const double limit = TextToNumber(in.moduleVoltage) * TextToNumber(in.moduleCount) * 1.2;

    const StatusRule& status = Status(in);
    BatteryResult r;
    r.Label28 = QString::fromUtf8(status.caption);
    r.Label28Colour = status.colour;
    switch (status.next) {
    case Next::Pole: PoleEvaluation(in, limit, r); break;
    case Next::Balance: BalanceEvaluation(in, r); break;
    case Next::Nothing: NoValues(r); break;
    }
    return r;
}

}  // namespace varnex
