// The battery evaluation over any row texts and settings: the rows come from the device, the
// settings from the configuration file. It may not crash, and every value it shows is either
// "---" or a number that reads back in the locale; never "NaN" or "Inf".

#include <QLocale>
#include <QStringList>
#include <array>
#include <cmath>

#include "common/conversions.h"
#include "common/lamp_colours.h"
#include "fuzz_support.h"
#include "monitor/battery_evaluation.h"
#include "monitor/record_decoding.h"

namespace {

using varnex::fuzz::Check;

void CheckValue(const QString& text) {
    varnex::fuzz::CheckNoNonFinite(text);
    if (text == QLatin1String(varnex::NoValueText)) return;
    const std::optional<double> value = varnex::LocaleTextToNumber(text);
    Check(value.has_value() && std::isfinite(*value));
}

constexpr std::array<quint32, 7> kColours{
    varnex::LampColour::Green, varnex::LampColour::Red,     varnex::LampColour::Yellow,
    varnex::LampColour::Cyan,  varnex::LampColour::Magenta, varnex::LampColour::Grey,
    varnex::LampColour::White,
};

}  // namespace

// Input: one control byte (lamps and check box), then the eight texts separated by line feeds:
// R, U2, U4, U5, module voltage, module count, offset resistance, module limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const quint8 control = data[0];
    const QStringList fields = varnex::fuzz::Latin1Text(data + 1, size - 1).split(QLatin1Char('\n'));
    varnex::BatteryInputs in;
    in.lamp2 = kColours[(control & 0x07) % kColours.size()];
    in.lamp4 = kColours[((control >> 3) & 0x07) % kColours.size()];
    in.correction = (control >> 6) & 0x03;
    in.resistance = fields.value(0);
    in.stringVoltage = fields.value(1);
    in.plusVoltage = fields.value(2);
    in.minusVoltage = fields.value(3);
    in.moduleVoltage = fields.value(4);
    in.moduleCount = fields.value(5);
    in.offsetResistance = fields.value(6);
    in.moduleLimit = fields.value(7);
    for (const char* locale : {"de_DE", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const varnex::BatteryResult r = varnex::BatteryEvaluation(in);
        CheckValue(r.Label33);
        CheckValue(r.Label35);
        if (r.Label34) CheckValue(*r.Label34);
    }
    return 0;
}
