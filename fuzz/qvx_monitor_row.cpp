// QVX replies into the monitor's row poll and then into the fault-location display: nothing
// may crash, a row shows no "NaN" or "Inf", the poll asks at most four queries, the slider
// stays within -100..100 and a resistance label is "---", a limit text or a whole number.
//
// Input: one option byte (row, device type), then the replies to the poll's queries in
// order, separated by line feeds (missing replies are time-outs); the first two replies also
// stand for the captions of the location row and of row 0.

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "common/lamp_colours.h"
#include "fuzz_support.h"
#include "monitor/fault_location.h"
#include "monitor/qvx_monitor.h"
#include "support/memory_row_target.h"

namespace {

using varnex::fuzz::Check;
using varnex::fuzz::CheckNoNonFinite;

void CheckView(const varnex::FaultLocationView& view) {
    static const QRegularExpression resistance(QStringLiteral("^(---|>[ -]\\d+|[ -]\\d+)$"));
    Check(view.slider >= varnex::FaultSliderMin && view.slider <= varnex::FaultSliderMax);
    Check(view.sign == QLatin1String("+") || view.sign == QLatin1String("-") || view.sign == QLatin1String("~"));
    Check(resistance.match(view.rePos).hasMatch());
    Check(resistance.match(view.reNeg).hasMatch());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const quint8 options = data[0];
    const int row = options % varnex::QvxRowsPerPass;
    const quint8 type = static_cast<quint8>((options >> 4) % 11);
    const QStringList replies = varnex::fuzz::Latin1Text(data + 1, size - 1).split(QLatin1Char('\n'));
    // The decimal comma and the group dot, set once.
    static const bool german = (QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)), true);
    (void)german;

    varnex::test::MemoryRowTarget target;
    int asked = 0;
    const varnex::QvxExchange exchange = [&](const QString&) -> std::optional<QString> {
        return replies.value(asked++, QStringLiteral("#TIMEOUT_ERROR#"));
    };
    const varnex::QvxRowResult result = varnex::QvxPollRow(target, row, exchange);
    Check(asked >= 2 && asked <= 4);
    const auto& shown = target.rows.at(static_cast<std::size_t>(row));
    if (result == varnex::QvxRowResult::EndOfList) Check(shown.messwert.isEmpty() && shown.lamp == varnex::LampColour::Grey);
    for (const QString& text : {shown.messName, shown.range, shown.messwert, shown.einheit}) CheckNoNonFinite(text);

    // The display over what the poll showed, and over the raw replies as captions.
    CheckView(varnex::ComputeFaultLocation(shown.messwert, target.rows[0].messwert, type,
                                           varnex::QvxNoLocationTexts()));
    for (const QString& reply : replies) CheckNoNonFinite(varnex::QvxValueFor(reply).value.value_or(QString()));
    CheckView(varnex::ComputeFaultLocation(replies.value(0), replies.value(1), type, varnex::QvxNoLocationTexts()));
    CheckView(varnex::ComputeFaultLocation(replies.value(0), replies.value(1), type, varnex::ModbusNoLocationTexts()));
    return 0;
}
