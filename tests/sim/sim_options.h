#pragma once

// Command line of varnex-sim.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "sim/device.h"

namespace varnex::sim {

struct SimOptions {
    DeviceConfig device;
    QList<Fault> faults;
    bool alarm = false;        // start with a pending insulation alarm
    bool instant = false;      // no line timing
    bool quiet = false;        // no request log on stderr
    bool ignoreStdin = false;  // keep running at the end of standard input
    QString logFile;           // request log to this file instead of stderr
    int selfTestMs = 3000;
    QByteArray unlockWord = "CA";
    QString mapPortFile;       // configuration file whose [PORTS] gets our pty path
    int mapPortNumber = 0;     // ... as key COMn
    bool help = false;
};

// Reads the arguments after the program name. std::nullopt and `error` for a bad command line.
std::optional<SimOptions> ParseSimArguments(const QStringList& arguments, QString* error);
QString SimHelpText();

// Commands on standard input while running (sim_commands.cpp): false and the reason in
// `reply` for an unknown or malformed one, otherwise what was done.
bool ApplySimCommand(Device& device, const QString& line, QString* reply);
// The help lines of those commands, one "  usage   description\n" each.
QString SimCommandHelp();

}  // namespace varnex::sim
