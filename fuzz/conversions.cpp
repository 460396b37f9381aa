// Text to number and back: the conversions every reply, file value and text box passes
// through. None may crash, and what they promise must hold for any text.

#include <QLocale>
#include <QRegularExpression>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "common/conversions.h"
#include "fuzz_support.h"

namespace {

using varnex::fuzz::Check;

// The range check against a wider reference: long double holds every 64-bit integer exactly.
template <typename T>
void CheckRounding(double value) {
    const std::optional<T> r = varnex::RoundToInteger<T>(value);
    if (!std::isfinite(value)) {
        Check(!r);
        return;
    }
    const long double nearest = std::nearbyint(static_cast<long double>(value));
    const bool inRange = nearest >= static_cast<long double>(std::numeric_limits<T>::min()) &&
                         nearest <= static_cast<long double>(std::numeric_limits<T>::max());
    Check(r.has_value() == inRange);
    if (r) Check(static_cast<long double>(*r) == nearest);
}

// A text that is one plain number and nothing else (no blanks inside, no hex, no words) reads
// as the C library reads it in the C locale: an independent reference, also for numbers beyond
// a double's range (infinity when too large, 0 when too small) and for subnormal ones.
void CheckAgainstStrtod(const QString& text, double number) {
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!plain.match(text).hasMatch()) return;
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const QByteArray bytes = text.toLatin1();
    Check(number == strtod_l(bytes.constData(), nullptr, c));
}

void RunIn(const QLocale& locale, const QString& text) {
    QLocale::setDefault(locale);

    const double number = varnex::TextToNumber(text);
    Check(!std::isnan(number));
    CheckAgainstStrtod(text, number);
    CheckRounding<qint16>(number);
    CheckRounding<qint32>(number);
    CheckRounding<quint8>(number);
    CheckRounding<qint64>(number);
    CheckRounding<quint64>(number);
    if (std::isfinite(number)) {
        // NumberToText's text reads back as the number, to its 15 (double) or 7 (single)
        // significant digits.
        const double back = varnex::TextToNumber(varnex::NumberToText(number));
        Check(std::fabs(back - number) <= std::fabs(number) * 1e-14);
        const float single = static_cast<float>(number);
        if (std::isfinite(single)) {
            const double singleBack = varnex::TextToNumber(varnex::NumberToText(single));
            Check(std::fabs(singleBack - single) <= std::fabs(single) * 1e-6);
        }
        for (int decimals = 0; decimals <= 3; ++decimals) varnex::FormatFixed(number, decimals, decimals % 2 == 1);
        varnex::NumberToLocaleText(number);
    }

    const std::optional<double> local = varnex::LocaleTextToNumber(text);
    Check(varnex::IsNumericText(text) == local.has_value());
    if (local) {
        varnex::RoundToInteger<qint16>(*local);
        varnex::RoundToInteger<qint32>(*local);
        varnex::RoundToInteger<quint8>(*local);
        if (const std::optional<qint64> wide = varnex::RoundToInteger<qint64>(*local)) {
            Check(std::fabs(static_cast<double>(*wide) - std::nearbyint(*local)) < 1.0 ||
                  std::fabs(*local) > 1e15);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = varnex::fuzz::Latin1Text(data, size);
    RunIn(QLocale(QLocale::German, QLocale::Germany), text);
    RunIn(QLocale(QLocale::English, QLocale::UnitedStates), text);
    return 0;
}
