#pragma once

// Runs varnex-sim as a child process for end-to-end tests:
//
//     varnex::sim::SimProcess sim;
//     ASSERT_TRUE(sim.Start({"--type", "1", "--address", "5"})) << sim.Error();
//     // sim.PtyPath() is the serial device to open, e.g. through the [PORTS] mapping
//     sim.Command("fault noreply,times=1");   // change the device while it runs
//     sim.LogLines();                          // decoded requests the device received
//
// The binary is taken from the environment variable VARNEX_SIM (set by ctest) unless given.
// The destructor ends the simulator with SIGTERM.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace varnex::sim {

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator with `arguments` (a --log file is added) and waits for the
    // pseudo-terminal's path.
    bool Start(const QStringList& arguments, const QString& program = {});
    QString PtyPath() const { return ptyPath_; }
    QString Error() const { return error_; }
    // One command line on the simulator's standard input ("fault ...", "alarm", ...); returns
    // once the simulator has applied it (false if it never answered).
    bool Command(const QString& line);
    // The request log so far, one decoded request a line.
    QStringList LogLines() const;
    // Ends the simulator (SIGTERM) and returns its exit code, -1 if it had to be killed.
    int Stop();
    QProcess& process() { return process_; }

private:
    // Passes what the simulator wrote on stderr on to the test's output, and keeps it.
    void TakeErrorText();

    QProcess process_;
    QByteArray errorText_;
    QTemporaryDir dir_;
    QString ptyPath_;
    QString error_;
};

}  // namespace varnex::sim
