#include "common/conversions.h"

#include <QLocale>

#include <charconv>
#include <iterator>
#include <cstdio>
#include <string>

namespace varnex {

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Shortest decimal text with up to `precision` significant digits, "." as point, exponent
// form when the decimal exponent is below -4 or reaches `precision` (so 12000000 as a single
// is "1.2E+07", 0.00001 is "1E-05"). No leading blank, no sign handling beyond "-".
std::string GeneralDigits(double value, int precision) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// NumberToText's digits without the leading blank: "-.5", ".5", "1.2E+07".
QString PlainText(double value, int precision) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    if (value == 0) return QStringLiteral("0");  // -0 included
    std::string s = GeneralDigits(value, precision);
    // No zero before the point.
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString WithSignBlank(const QString& plain) {
    return plain.startsWith(u'-') ? plain : u' ' + plain;
}

QString Localised(const QString& plain) {
    QString out = plain;
    out.replace(u'.', QLocale().decimalPoint());
    return out;
}

// A decimal number as digits: value = 0.d1d2d3... x 10^pointPos, sign apart.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    int pointPos = 0;    // number of digits before the point
};

// The value as the 15 significant digits a double carries, so that 2.675 counts as 2.675
// and not as the binary neighbour just below it.
Decimal ToDecimal(double value) {
    Decimal d;
    d.negative = value < 0;
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string s(buf, r.ptr);  // d.dddddddddddddde±XX
    const std::size_t e = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    const int exponent = std::stoi(s.substr(e + 1));
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty() || digits == "0") return Decimal{};
    d.digits = digits;
    d.pointPos = exponent + 1;
    return d;
}

// Rounds to `decimals` places, a half away from zero; returns integer and fraction digits.
void RoundDecimal(const Decimal& d, int decimals, std::string* intPart, std::string* fracPart) {
    // All digits from the point on, padded: position k is 10^(pointPos-1-k).
    std::string all = d.digits;
    int pointPos = d.pointPos;
    if (pointPos < 0) {
        all.insert(0, static_cast<std::size_t>(-pointPos), '0');
        pointPos = 0;
    }
    const std::size_t keep = static_cast<std::size_t>(pointPos + decimals);
    if (all.size() < keep) all.append(keep - all.size(), '0');
    const bool roundUp = all.size() > keep && all[keep] >= '5';
    std::string kept = all.substr(0, keep);
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0)
            ++kept[static_cast<std::size_t>(i)];
        else {
            kept.insert(0, 1, '1');
            ++pointPos;
        }
    }
    *intPart = kept.substr(0, static_cast<std::size_t>(pointPos));
    *fracPart = kept.substr(static_cast<std::size_t>(pointPos));
    const std::size_t nonZero = intPart->find_first_not_of('0');
    *intPart = nonZero == std::string::npos ? "0" : intPart->substr(nonZero);
}

// The decimal order of magnitude of digits[.digits] times ten to the exponent (0 for 1..9.99,
// -1 for 0.1..0.99); the exponent's digits saturate, so any length of them is safe. Decides
// whether a number out of a double's range is too large or too small. A mantissa without a
// non-zero digit has no order; it gives the lowest, as it is 0.
qint64 DecimalOrder(const std::string& mantissa, const std::string& exponent, bool negative) {
    constexpr qint64 Saturated = qint64{1} << 40;
    qint64 exp = 0;
    for (const char digit : exponent) exp = qMin(Saturated, exp * 10 + (digit - '0'));
    if (negative) exp = -exp;
    const std::size_t point = mantissa.find('.');
    const std::size_t intEnd = point == std::string::npos ? mantissa.size() : point;
    const std::size_t firstNonZero = mantissa.find_first_not_of("0.");
    if (firstNonZero == std::string::npos) return std::numeric_limits<qint64>::min();
    qint64 order = 0;
    if (firstNonZero < intEnd) {
        order = static_cast<qint64>(intEnd - firstNonZero) - 1;  // digits before the point
    } else {
        order = -static_cast<qint64>(firstNonZero - intEnd);  // zeros after the point, + 1
    }
    // Mantissas are bounded by the text's length, so the sum cannot overflow.
    return order + exp;
}

}  // namespace

double TextToNumber(const QString& text) {
    // Collect the accepted characters: blanks, tabs and line feeds anywhere are skipped.
    std::string mantissa;
    std::string exponent;
    bool negative = false;
    bool seenSign = false;
    bool seenPoint = false;
    bool anyDigit = false;
    bool inExponent = false;
    bool exponentSign = false;
    bool exponentNegative = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n') continue;
        if (inExponent) {
            if (!exponentSign && exponent.empty() && (c == u'+' || c == u'-')) {
                exponentSign = true;
                exponentNegative = c == u'-';
            } else if (IsAsciiDigit(c)) {
                exponent += static_cast<char>(c.unicode());
            } else {
                break;
            }
            continue;
        }
        if (!seenSign && !anyDigit && !seenPoint && (c == u'+' || c == u'-')) {
            seenSign = true;
            negative = c == u'-';
        } else if (IsAsciiDigit(c)) {
            anyDigit = true;
            mantissa += static_cast<char>(c.unicode());
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
            mantissa += '.';
        } else if ((c == u'E' || c == u'e') && anyDigit) {
            inExponent = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return 0;
    std::string number = mantissa;
    if (!exponent.empty()) number += (exponentNegative ? "e-" : "e") + exponent;
    double value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small: 0. Too large: infinity, which fails every range check and every
        // conversion to an integer, and which callers can tell with std::isfinite.
        value = DecimalOrder(mantissa, exponent, exponentNegative) < 0
                    ? 0.0
                    : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

std::optional<double> LeadingNumber(const QString& text) {
    // The characters TextToNumber skips anywhere in the text.
    QString compact;
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n') compact.append(c);
    qsizetype i = 0;
    if (i < compact.size() && (compact[i] == u'+' || compact[i] == u'-')) ++i;
    if (i < compact.size() && compact[i] == u'.') ++i;
    if (i >= compact.size() || !IsAsciiDigit(compact[i])) return std::nullopt;
    return TextToNumber(text);
}

QString NumberToText(double value) { return WithSignBlank(PlainText(value, 15)); }
QString NumberToText(float value) { return WithSignBlank(PlainText(static_cast<double>(value), 7)); }
QString NumberToText(qint64 value) {
    return value < 0 ? QString::number(value) : u' ' + QString::number(value);
}

QString NumberToLocaleText(double value) { return Localised(PlainText(value, 15)); }
QString NumberToLocaleText(float value) { return Localised(PlainText(static_cast<double>(value), 7)); }
QString NumberToLocaleText(qint64 value) { return QString::number(value); }

namespace {

// The words for true and false, by the user's language (parameter files store options so);
// the last entry stands for every other language.
struct BooleanWords {
    QLocale::Language language;
    const char* trueWord;
    const char* falseWord;
};
constexpr BooleanWords kBooleanWords[] = {
    {QLocale::German, "Wahr", "Falsch"},
    {QLocale::English, "True", "False"},
};

}  // namespace

QString BoolToLocaleText(bool value) {
    const QLocale::Language language = QLocale().language();
    const BooleanWords* words = &kBooleanWords[std::size(kBooleanWords) - 1];
    for (const BooleanWords& w : kBooleanWords)
        if (w.language == language) words = &w;
    return QString::fromLatin1(value ? words->trueWord : words->falseWord);
}

std::optional<bool> TextToBoolean(const QString& text) {
    const QString trimmed = text.trimmed();
    // A file written under one language must read back under the other.
    for (const BooleanWords& w : kBooleanWords) {
        if (trimmed.compare(QLatin1String(w.trueWord), Qt::CaseInsensitive) == 0) return true;
        if (trimmed.compare(QLatin1String(w.falseWord), Qt::CaseInsensitive) == 0) return false;
    }
    // A number in the user's locale, or written with "." or "," as decimal point.
    if (const std::optional<double> number = LocaleTextToNumber(trimmed)) return *number != 0;
    static const QLocale kOtherLocales[] = {QLocale::c(), QLocale(QLocale::German)};
    for (const QLocale& locale : kOtherLocales) {
        bool ok = false;
        const double number = locale.toDouble(trimmed, &ok);
        if (ok && std::isfinite(number)) return number != 0;
    }
    return std::nullopt;
}

std::optional<double> LocaleTextToNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = QLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> TypedTextToNumber(const QString& text) {
    if (const std::optional<double> value = LocaleTextToNumber(text)) return value;
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString FormatFixed(double value, int decimals, bool grouped) {
    if (!std::isfinite(value)) return PlainText(value, 15);
    decimals = qBound(0, decimals, 30);
    const Decimal d = ToDecimal(value);
    std::string intPart;
    std::string fracPart;
    RoundDecimal(d, decimals, &intPart, &fracPart);
    const QLocale locale;
    QString out;
    const bool zero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    if (d.negative && !zero) out += locale.negativeSign();
    const QString groupSep = locale.groupSeparator();
    for (std::size_t i = 0; i < intPart.size(); ++i) {
        if (grouped && i > 0 && (intPart.size() - i) % 3 == 0) out += groupSep;
        out += QChar(static_cast<char16_t>(intPart[i]));
    }
    if (decimals > 0) {
        out += locale.decimalPoint();
        out += QString::fromLatin1(fracPart.data(), static_cast<qsizetype>(fracPart.size()));
    }
    return out;
}

bool IsNumericText(const QString& text) { return LocaleTextToNumber(text).has_value(); }

}  // namespace varnex
