// varnex-sim: a simulated Varnex device on a pseudo-terminal. See --help.

#include <QStringList>
#include <cstdio>

#include "sim/device.h"
#include "sim/pty_server.h"
#include "platform/profile_file.h"
#include "sim/sim_options.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    QString error;
    const std::optional<varnex::sim::SimOptions> options = varnex::sim::ParseSimArguments(arguments, &error);
    // Exit code 2 means unusable arguments; failures to open the terminal or to write the map file
    // return 1, so a script can tell them apart.
    if (!options) {
        std::fprintf(stderr, "varnex-sim: %s\n", error.toUtf8().constData());
        return 2;
    }
    if (options->help) {
        std::fputs(varnex::sim::SimHelpText().toUtf8().constData(), stdout);
        return 0;
    }

    // Faults, alarm and timing are set before the path is printed, so a program that connects at
    // once already meets the configured device.
    varnex::sim::Device device(options->device);
    for (const varnex::sim::Fault& fault : options->faults) device.AddFault(fault);
    if (options->alarm) device.RaiseInsulationAlarm();
    device.SetSelfTestDuration(options->selfTestMs);
    device.SetCalibrationUnlockWord(options->unlockWord);

    // The server keeps a reference to the device, which therefore has to be declared first and
    // outlive it.
    varnex::sim::PtyServer server(device, {options->instant, options->ignoreStdin, options->quiet, options->logFile});
    if (!server.Open(&error)) {
        std::fprintf(stderr, "varnex-sim: %s\n", error.toUtf8().constData());
        return 1;
    }
    // Written before the path is printed: a script that has read the path can rely on the entry.
    // Port number 5 gives the key COM5.
    if (!options->mapPortFile.isEmpty() &&
        !varnex::ProfileFile::WriteString(options->mapPortFile, QStringLiteral("PORTS"),
                                          QStringLiteral("COM%1").arg(options->mapPortNumber),
                                          server.SlavePath())) {
        std::fprintf(stderr, "varnex-sim: cannot write %s\n", options->mapPortFile.toLocal8Bit().constData());
        return 1;
    }
    // The path first, alone on its line, so scripts can read it before anything else.
    std::printf("%s\n", server.SlavePath().toLocal8Bit().constData());
    // Into a pipe stdout is fully buffered, and Run() blocks until the end, so without the flush
    // the reader would wait for the path.
    std::fflush(stdout);
    if (!options->quiet && options->logFile.isEmpty()) {
        std::fprintf(stderr, "varnex-sim: %s (%s) at address %d, %s, on %s\n",
                     device.ModbusIdentity().toUtf8().constData(), device.QvxName().toUtf8().constData(),
                     device.Address(), device.CurrentProtocol() == varnex::sim::Protocol::Qvx ? "QVX" : "Modbus RTU",
                     device.CurrentLine().ToString().toUtf8().constData());
        std::fflush(stderr);
    }
    return server.Run();
}
