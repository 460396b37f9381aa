#pragma once

// Serves a simulated Device on a pseudo-terminal (Linux): the program under test opens the
// slave side as its serial port. The server keeps a slave descriptor of its own open, so the
// program can close and reopen the port without the master side seeing a hang-up.

#include <QFile>
#include <QString>
#include <optional>

#include "sim/device.h"
#include "sim/sim_codec.h"
#include "sim/wire_line.h"

namespace varnex::sim {

struct PtyServerOptions {
    bool instant = false;
    bool ignoreStdin = false;
    bool quiet = false;
    QString logFile;
};

class PtyServer {
public:
    PtyServer(Device& device, const PtyServerOptions& options);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    bool Open(QString* error);
    QString SlavePath() const { return slavePath_; }
    // Serves until SIGTERM, SIGINT, SIGHUP, "quit" or the end of standard input. Returns the
    // process exit code.
    int Run();

    // The line settings set on the slave side, as far as the pty lets us see them: missing
    // knowledge (parity enable, data bits) is filled in from `device`.
    static Line HostLine(int masterFd, const Line& device);

private:
    void ReadMaster();
    void ReadStdin();
    void WriteDue();
    void LogNewRequests();

    Device& device_;
    PtyServerOptions options_;
    WireLine line_;
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QFile logFile_;
    int logged_ = 0;
    bool stdinOpen_ = true;
    bool quit_ = false;
    QByteArray stdinBuffer_;
};

}  // namespace varnex::sim
