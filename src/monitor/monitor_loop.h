#pragma once

// The monitor loop, written once for every monitor window and both protocols: run start,
// address check, port open, the identity once per run, passes over the rows with an event pump
// after each row, the window's own step after each pass, stop handling and port close.
//
// Stopping. The Stop button clears MonitorRunning, and a run ends after the pass in which that
// happened. A silent device would make that pass long: under Modbus each read waits its second
// and then asks the CRC question, and a Stop click made during the wait is lost to the next
// question box. So:
// - after a read that got no reply (the question answered with OK) the loop pumps events for
//   a short while, blocking in the OS, so a Stop click lands;
// - once MonitorRunning is false, a read without reply ends the run at once: there is nothing
//   to finish on a silent line;
// - a window that is asked to close ends the run after the current exchange; the window closes
//   itself once the loop has returned;
// - a window that is destroyed anyway is never touched again.

#include <QObject>
#include <QPointer>
#include <QString>

#include "monitor/monitor_rows.h"

namespace varnex {

struct AppState;
class LinkClock;
struct LinkContext;

// The identity labels a run fills once: lblDevName, lblSwRegNr, lblSwVer, lblSwDate, lblSwMb.
enum class IdentityLabel { DevName, SwRegNr, SwVer, SwDate, SwMb };

// A window that runs a monitor loop.
class MonitorWindow {
public:
    virtual ~MonitorWindow() = default;
    virtual MonitorRowTarget& Rows() = 0;
    // The window's widget: once it is destroyed the loop touches nothing of the window.
    virtual QObject* WindowObject() = 0;
    // True once the window was asked to close while the run goes on.
    virtual bool CloseRequested() const = 0;
    virtual void SetIdentityText(IdentityLabel label, const QString& text) = 0;
    // The window's own step after each pass (fault location, battery evaluation).
    virtual void AfterPass() = 0;
};

// How long, after a read without reply, the run waits for a Stop click.
inline constexpr int ModbusStopGraceMs = 1500;

// One run's view of the stop rules above.
class MonitorRun : public ExchangeObserver {
public:
    // The grace time runs on the port's clock, as the link's own waits do.
    MonitorRun(LinkContext& link, MonitorWindow& window, int stopGraceMs);

    bool WindowAlive() const { return !window_.isNull(); }
    bool AfterExchange(bool noReply) override;
    // After the event pump between rows. False: the run ends now.
    bool AfterEvents();
    bool Ended() const { return ended_; }

private:
    bool MustEnd() const;
    void PumpForStop();

    AppState& state_;
    LinkClock& clock_;
    MonitorWindow& target_;
    QPointer<QObject> window_;
    int graceMs_;
    bool ended_ = false;
};

// One protocol's part of a run.
class MonitorProtocol {
public:
    enum class RowResult { Next, EndOfPass, EndOfRun };

    virtual ~MonitorProtocol() = default;
    virtual bool AddressValid(const AppState& state) const = 0;
    virtual void OpenPort(LinkContext& link) = 0;
    virtual void ClosePort(LinkContext& link) = 0;
    virtual int StopGraceMs() const = 0;
    // Fills the identity labels; false when the run ended meanwhile.
    virtual bool ReadIdentity(LinkContext& link, MonitorWindow& window, MonitorRun& run) = 0;
    virtual int RowsPerPass() const = 0;
    virtual RowResult UpdateRow(LinkContext& link, MonitorWindow& window, MonitorRun& run,
                                int row) = 0;
};

inline constexpr const char* InvalidAddressText = "Keine gültige ModBus-Adresse vorhanden";

// The loop. Returns when MonitorRunning is found false after a pass, at once for an invalid
// address or a port that did not open, and as the stop rules above say. MonitorRunning is
// false when it returns.
void RunMonitorLoop(LinkContext& link, MonitorWindow& window, MonitorProtocol& protocol);

// The Modbus protocol of the loop: addresses 3..90, the software registers 9820..9825, the
// nine measurement records per pass.
class ModbusMonitorProtocol : public MonitorProtocol {
public:
    static constexpr int FirstAddress = 3;
    static constexpr int LastAddress = 90;

    bool AddressValid(const AppState& state) const override;
    void OpenPort(LinkContext& link) override;
    void ClosePort(LinkContext& link) override;
    int StopGraceMs() const override { return ModbusStopGraceMs; }
    bool ReadIdentity(LinkContext& link, MonitorWindow& window, MonitorRun& run) override;
    int RowsPerPass() const override { return 9; }
    RowResult UpdateRow(LinkContext& link, MonitorWindow& window, MonitorRun& run,
                        int row) override;
};

// The Modbus loop on a window (the monitor window and the battery window).
void RunModbusMonitorLoop(LinkContext& link, MonitorWindow& window);

}  // namespace varnex
