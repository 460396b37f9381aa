#pragma once

// The QVX monitor: each row asks the device for a pending alarm and otherwise for an
// operating value, and reads the reply text into the row. The reading rules are pure
// functions of the reply; the row poll takes the exchange as a function, so it runs the same
// against the link, a script of replies or a fuzzer.

#include <QString>
#include <functional>
#include <optional>

#include "monitor/monitor_loop.h"
#include "monitor/monitor_rows.h"

namespace varnex {

struct LinkContext;

inline constexpr int QvxRowsPerPass = 15;

// What ":ALMN?" answered.
struct QvxAlarmSummary {
    bool selfTest = false;     // "n=/": a self test runs
    bool internTest = false;   // ... with "TI"
    bool externTest = false;   // ... with "TE" (and no "TI")
    bool countGiven = false;   // "n= " and a count
    double count = 0;          // TextToNumber from the third character on
};
QvxAlarmSummary ReadQvxAlarmSummary(const QString& reply);
// A summary's count: TextToNumber of the reply from its third character on.
double QvxReplyCount(const QString& reply);

// The unit and name a reply sets (tags searched without regard to letter case, the first of
// the table found decides); nothing where the row keeps what it shows.
std::optional<QString> QvxUnitFor(const QString& reply);
std::optional<QString> QvxNameFor(const QString& reply);

// The value and range sign a reply sets; nothing where the caption stays.
struct QvxValueView {
    std::optional<QString> value;
    QString range;
    bool redLamp = false;  // "peak 0"
};
QvxValueView QvxValueFor(const QString& reply);

// The shows of one row.
void QvxShowAlarmColour(MonitorRowTarget& target, quint8 alarmState, int row);
void QvxShowNameAndUnit(MonitorRowTarget& target, const QString& reply, int row);
void QvxShowValue(MonitorRowTarget& target, const QString& reply, int row);

// One exchange: the reply, or nothing when the run has ended (the poll then stops).
using QvxExchange = std::function<std::optional<QString>(const QString& command)>;
enum class QvxRowResult { Shown, EndOfList, RunEnded };
// Polls row `row` (0..14) and shows it; EndOfList (nothing shown) at the device's "stop 0".
QvxRowResult QvxPollRow(MonitorRowTarget& target, int row, const QvxExchange& exchange);

// The QVX protocol of the monitor loop.
class QvxMonitorProtocol : public MonitorProtocol {
public:
    bool AddressValid(const AppState& state) const override;
    void OpenPort(LinkContext& link) override;
    void ClosePort(LinkContext& link) override;
    // The exchange pumps events while it waits, so a Stop click is never lost.
    int StopGraceMs() const override { return 0; }
    bool ReadIdentity(LinkContext& link, MonitorWindow& window, MonitorRun& run) override;
    int RowsPerPass() const override { return QvxRowsPerPass; }
    RowResult UpdateRow(LinkContext& link, MonitorWindow& window, MonitorRun& run,
                        int row) override;
};

void RunQvxMonitorLoop(LinkContext& link, MonitorWindow& window);

}  // namespace varnex
