#pragma once

#include <QString>
#include <QtGlobal>
#include <cmath>
#include <limits>
#include <optional>

namespace varnex {

// The program's number <-> text conversions. Locale-dependent ones use the user's locale
// (QLocale(), which tests pin with QLocale::setDefault).

// Leading number of the text, the same in every locale: blanks, tabs and line feeds anywhere
// are skipped; an optional sign, digits, at most one "." and an optional exponent are read;
// reading stops at the first other character. No digits gives 0. Never fails.
double TextToNumber(const QString& text);
// TextToNumber of a text that starts with a number (blanks skipped), such as a value a
// device sent; std::nullopt for one that does not (empty, "---", "dig ?"), which is never 0.
std::optional<double> LeadingNumber(const QString& text);

// Decimal text with "." as point, a leading blank for zero and positive values, "-" for
// negative ones, no leading zero before the point (" .5"), no grouping. Singles carry up to
// 7 significant digits, doubles up to 15; beyond that the exponent form (" 1.2E+07").
QString NumberToText(double value);
QString NumberToText(float value);
// Integers are exact: " 3", "-2".
QString NumberToText(qint64 value);
inline QString NumberToText(int value) { return NumberToText(static_cast<qint64>(value)); }
inline QString NumberToText(qint16 value) { return NumberToText(static_cast<qint64>(value)); }
inline QString NumberToText(quint8 value) { return NumberToText(static_cast<qint64>(value)); }
inline QString NumberToText(quint16 value) { return NumberToText(static_cast<qint64>(value)); }

// The digits of NumberToText with the locale's decimal separator and no leading blank
// ("10,73" under a German locale). A boolean becomes the locale's word for true or false.
QString NumberToLocaleText(double value);
QString NumberToLocaleText(float value);
QString NumberToLocaleText(qint64 value);
inline QString NumberToLocaleText(int value) { return NumberToLocaleText(static_cast<qint64>(value)); }
QString BoolToLocaleText(bool value);

// A text as a boolean: the words BoolToLocaleText writes under any of its languages, in any
// letter case ("True", "FALSCH", "wahr"), or a number (0 false, any other true), blanks around
// allowed. Anything else, the empty text included: std::nullopt.
std::optional<bool> TextToBoolean(const QString& text);

// The whole text (blanks around allowed) as a number of the user's locale, its decimal and
// group separators accepted. Anything else: std::nullopt.
std::optional<double> LocaleTextToNumber(const QString& text);

// A number as a user types it into a box: the whole text (blanks around allowed) read in the
// user's locale, or, where the locale cannot read it, with "." as decimal point and no digit
// grouping (the form the device and the files use). A text that is a number only in part
// ("7,9" where "," is no decimal point, "42s", "4 2") or no number: std::nullopt, never the part.
std::optional<double> TypedTextToNumber(const QString& text);

// Rounded to `decimals`, a half away from zero, with the locale's decimal separator and a
// leading zero; grouped with the locale's group separator when `grouped` is true.
QString FormatFixed(double value, int decimals, bool grouped = false);

// True when LocaleTextToNumber reads the text.
bool IsNumericText(const QString& text);

// Nearest integer, a half to the even neighbour; std::nullopt when the result is outside T's
// range (or the value is not finite).
template <typename T>
std::optional<T> RoundToInteger(double value) {
    static_assert(std::numeric_limits<T>::is_integer && std::numeric_limits<T>::radix == 2);
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::nearbyint(value);  // default rounding mode: half to even
    // The range as powers of two, which a double holds exactly: T's maximum itself may not be
    // (2^63 - 1 rounds up to 2^63, which no 64-bit signed integer holds).
    const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);  // max + 1
    const double lowest = std::numeric_limits<T>::is_signed ? -limit : 0.0;
    if (r < lowest || r >= limit) return std::nullopt;
    return static_cast<T>(r);
}

}  // namespace varnex
