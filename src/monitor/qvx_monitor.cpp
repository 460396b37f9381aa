/*
 * Polls a QVX device row by row and turns its reply texts into captions, values and lamp colours.
 * RunQvxMonitorLoop hands a protocol object to the general monitor loop; its UpdateRow wraps the
 * link in an exchange function and passes that to QvxPollRow. The poll chooses the queries, keeps
 * the last reply and gives it to the show functions, which rely on the tag tables and QvxValueFor
 * to read it. An exchange that returns nothing means the run has ended, and the poll then stops at
 * once.
 */
#include "monitor/qvx_monitor.h"

#include <array>
#include <cmath>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/lamp_colours.h"
#include "link/identity.h"
#include "link/qvx_link.h"

namespace varnex {

namespace {

// An empty `shown` text clears the caption, whereas nullopt leaves the caption as it is.
struct TagEntry {
    std::array<const char*, 5> tags;  // unused places are nullptr
    std::optional<const char*> shown;  // nothing: the caption stays
};

// Units and names, first match in table order.
const TagEntry UnitTags[] = {
    {{"kO"}, "kOhm"},
    {{"V"}, "V"},
    {{"%"}, "%"},
    {{"nF"}, "nF"},
    {{"uF"}, "µF"},
    {{"no 0", "dig", "35FDE 129", "31ANZ 101", "31AER 102"}, ""},
};

// The order matters, because tags match anywhere in the reply and in either letter case. "U" must
// stay last: it would also hit "Uu", "Uo" and the u of "uF", so a reply with "Ce" and "uF" has to
// meet "Ce" first.
const TagEntry NameTags[] = {
    {{"Re"}, "Isolationswiderstand"},
    {{"Uu"}, "Unterspannung"},
    {{"Uo"}, "Überspannung"},
    {{"Ze"}, "Impedanz"},
    {{"FL"}, "Fehlerort"},
    {{"Ce"}, "Netzableitkapazität"},
    {{"peak 0"}, "Netzableitkapazität"},
    {{"dig"}, "Aktualisierungszähler"},
    {{"no 0"}, ""},
    {{"35FDE 129"}, "Interner Gerätefehler"},
    {{"31ANZ 101"}, "Anschlußfehler Netz"},
    {{"31AER 102"}, "Anschlußfehler Erde"},
    {{"n=/TE", "n=/TI"}, std::nullopt},
    {{"U"}, "Spannung"},
};

const QString NoEntry = QStringLiteral("no 0");
const QString EndOfList = QStringLiteral("stop 0");
const QString Peak = QStringLiteral("peak 0");
const QString InternalFault = QStringLiteral("35FDE 129");

std::optional<QString> FirstTag(std::span<const TagEntry> table, const QString& reply) {
    for (const TagEntry& entry : table) {
        for (const char* tag : entry.tags) {
            if (tag && reply.contains(QString::fromLatin1(tag), Qt::CaseInsensitive)) {
                // A hit without a text ends the search too, so later entries cannot claim the
                // reply.
                if (!entry.shown) return std::nullopt;
                return QString::fromUtf8(*entry.shown);
            }
        }
    }
    return std::nullopt;
}

// The row number in a query: NumberToText without its blank ("1" for row 0).
QString RowQuery(const char* query, int row) {
    return QString::fromLatin1(query) + NumberToText(row + 1).trimmed();
}

}  // namespace

double QvxReplyCount(const QString& reply) { return TextToNumber(reply.mid(2)); }

// Unlike the tag search, these tests respect letter case. A reply with neither form leaves every
// flag false; the poll then leaves the test lamps alone and goes on to the operating value.
QvxAlarmSummary ReadQvxAlarmSummary(const QString& reply) {
    QvxAlarmSummary summary;
    if (reply.contains(QLatin1StringView("n=/"))) {
        summary.selfTest = true;
        summary.internTest = reply.contains(QLatin1StringView("TI"));
        summary.externTest = !summary.internTest && reply.contains(QLatin1StringView("TE"));
    } else if (reply.contains(QLatin1StringView("n= "))) {
        summary.countGiven = true;
        summary.count = QvxReplyCount(reply);
    }
    return summary;
}

std::optional<QString> QvxUnitFor(const QString& reply) { return FirstTag(UnitTags, reply); }
std::optional<QString> QvxNameFor(const QString& reply) { return FirstTag(NameTags, reply); }

QvxValueView QvxValueFor(const QString& reply) {
    QvxValueView view;
    if (reply == InternalFault || reply == NoEntry) {
        view.value = QStringLiteral("-");
        return view;
    }
    // The value stays unset, so the row keeps its last number and shows ">" beside it.
    if (reply == Peak) {
        view.range = QStringLiteral(">");
        view.redLamp = true;
        return view;
    }
    QString digits;
    QString rest;
    // Splits the reply into its digits, joined in order, and everything else, which carries the
    // tags and the range sign. "Uo/dV>2305" becomes "2305" and "Uo/dV>".
    for (const QChar c : reply) (c >= u'0' && c <= u'9' ? digits : rest).append(c);
    if (rest.contains(u'>')) {
        view.range = QStringLiteral(">");
    } else if (rest.contains(u'<')) {
        view.range = QStringLiteral("<");
    }
    QString value = digits;
    // A digit run beyond every number (hundreds of digits) has no value to scale or negate:
    // it shows as the device's own "no value".
    if (rest.contains(QLatin1StringView("Uo/dV")) || rest.contains(QLatin1StringView("Uu/dV")) ||
        rest.contains(QLatin1StringView("U/dV"))) {
        // These replies count in tenths of a volt: 2305 becomes 230.5.
        const double volts = TextToNumber(digits) / 10;
        value = std::isfinite(volts) ? FormatFixed(volts, 1) : QStringLiteral("-");
    }
    // The split left the minus sign in `rest`, so it is put back here: "FL-25" has the digits "25"
    // and yields -25.
    if (rest.contains(QLatin1StringView("FL-"))) {
        const double location = -TextToNumber(value);
        value = std::isfinite(location) ? NumberToText(location) : QStringLiteral("-");
    }
    view.value = value;
    return view;
}

void QvxShowAlarmColour(MonitorRowTarget& target, quint8 alarmState, int row) {
    const quint32 colour = alarmState == 0 ? LampColour::Green : alarmState == 1 ? LampColour::Red : LampColour::White;
    target.SetLampBackColor(row, colour);
}

// Unit and name are decided independently, so one may change while the other stays.
void QvxShowNameAndUnit(MonitorRowTarget& target, const QString& reply, int row) {
    if (const std::optional<QString> unit = QvxUnitFor(reply)) target.SetText(RowColumn::Einheit, row, *unit);
    if (const std::optional<QString> name = QvxNameFor(reply)) target.SetText(RowColumn::MessName, row, *name);
}

// The range is written even when empty, which clears a sign left by an earlier poll.
void QvxShowValue(MonitorRowTarget& target, const QString& reply, int row) {
    const QvxValueView view = QvxValueFor(reply);
    if (view.value) target.SetText(RowColumn::Messwert, row, *view.value);
    target.SetText(RowColumn::Range, row, view.range);
    if (view.redLamp) target.SetLampBackColor(row, LampColour::Red);
}

// Asks for the alarm state first, then for this row's alarm if there may be one, and for an
// operating value only when the row has no alarm. `reply` always holds the latest answer, and that
// is the one shown.
QvxRowResult QvxPollRow(MonitorRowTarget& target, int row, const QvxExchange& exchange) {
    quint8 alarmState = 0;
    std::optional<QString> reply = exchange(QStringLiteral(":ALMN?"));
    if (!reply) return QvxRowResult::RunEnded;

    const QvxAlarmSummary summary = ReadQvxAlarmSummary(*reply);
    bool askAlarm = false;
    if (summary.selfTest) {
        if (summary.internTest) target.SetTestLampBackColor(TestLamp::Intern, LampColour::Red);
        if (summary.externTest) target.SetTestLampBackColor(TestLamp::Extern, LampColour::Red);
        // A self-test reply carries no count, so the row's alarm is asked for regardless.
        askAlarm = true;
    } else if (summary.countGiven) {
        target.SetTestLampBackColor(TestLamp::Intern, LampColour::White);
        target.SetTestLampBackColor(TestLamp::Extern, LampColour::White);
        askAlarm = summary.count > 0;
    }
    if (askAlarm) {
        reply = exchange(RowQuery(":ALM? ", row));
        if (!reply) return QvxRowResult::RunEnded;
        // "no 0" means no alarm in this row, which sends the poll on to the operating value.
        alarmState = *reply == NoEntry ? 0 : 1;
    }
    if (alarmState == 0) {
        reply = exchange(QStringLiteral(":BTRN?"));
        if (!reply) return QvxRowResult::RunEnded;
        // Without a positive count no row query follows, and the ":BTRN?" answer itself stays in
        // `reply`.
        if (QvxReplyCount(*reply) > 0) {
            reply = exchange(RowQuery(":BTR? ", row));
            if (!reply) return QvxRowResult::RunEnded;
        }
    }
    // Checked before anything is shown, so the row keeps its contents.
    if (*reply == EndOfList) return QvxRowResult::EndOfList;
    // Must come before QvxShowValue, which turns the lamp red for "peak 0"; the other way round,
    // green would cover it.
    QvxShowAlarmColour(target, alarmState, row);
    QvxShowNameAndUnit(target, *reply, row);
    QvxShowValue(target, *reply, row);
    return QvxRowResult::Shown;
}

bool QvxMonitorProtocol::AddressValid(const AppState& state) const {
    return !state.QvxAddressPrefix.isEmpty();
}

void QvxMonitorProtocol::OpenPort(LinkContext& link) { QvxLinkOpenPort(link); }

void QvxMonitorProtocol::ClosePort(LinkContext& link) { QvxLinkClosePort(link); }

// Each answer is reported to the run before its label is written, so a run that ends leaves that
// label and the following ones untouched.
bool QvxMonitorProtocol::ReadIdentity(LinkContext& link, MonitorWindow& window, MonitorRun& run) {
    window.SetIdentityText(IdentityLabel::DevName, link.state.DeviceTypeString);
    const QString regNr = QvxReadSoftwareRegNr(link);
    if (!run.AfterExchange(regNr == QLatin1StringView(QvxTimeoutError))) return false;
    window.SetIdentityText(IdentityLabel::SwRegNr, regNr);
    const QString version = QvxReadSoftwareVersion(link);
    if (!run.AfterExchange(false)) return false;
    window.SetIdentityText(IdentityLabel::SwVer, version);
    window.SetIdentityText(IdentityLabel::SwDate, QStringLiteral("-"));
    window.SetIdentityText(IdentityLabel::SwMb, QStringLiteral("-"));
    return true;
}

MonitorProtocol::RowResult QvxMonitorProtocol::UpdateRow(LinkContext& link, MonitorWindow& window,
                                                         MonitorRun& run, int row) {
    const QvxExchange exchange = [&link, &run](const QString& command) -> std::optional<QString> {
        const QString reply = QvxLinkSendCommand(link, command);
        // Nothing is returned only when the run ends. If it goes on after a timeout, the timeout
        // text is passed to the poll as an ordinary reply.
        if (!run.AfterExchange(reply == QLatin1StringView(QvxTimeoutError))) return std::nullopt;
        return reply;
    };
    switch (QvxPollRow(window.Rows(), row, exchange)) {
        case QvxRowResult::Shown: return RowResult::Next;
        case QvxRowResult::EndOfList: return RowResult::EndOfPass;
        case QvxRowResult::RunEnded: return RowResult::EndOfRun;
    }
    // Reached only by a value outside the enumerators; it ends the run.
    return RowResult::EndOfRun;
}

void RunQvxMonitorLoop(LinkContext& link, MonitorWindow& window) {
    QvxMonitorProtocol protocol;
    RunMonitorLoop(link, window, protocol);
}

}  // namespace varnex
