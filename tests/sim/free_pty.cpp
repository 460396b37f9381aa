/*
 * Hands out a pseudo-terminal whose device name no lock file claims. OpenUnlockedPty takes pairs
 * from openpty() one at a time and has SerialLockFileExists check each slave path. The first
 * unclaimed pair goes to the caller, who then owns both descriptors; the claimed ones are closed
 * before the return.
 */
#include "sim/free_pty.h"

#include <pty.h>
#include <unistd.h>

#include <QFile>
#include <QList>
#include <utility>

namespace varnex::sim {

// For "/dev/pts/5" the base becomes "pts_5", so LCK..pts_5 is looked for in each folder and one
// hit is enough.
bool SerialLockFileExists(const QString& path) {
    QString base = path;
    if (base.startsWith(QLatin1String("/dev/"))) base = base.mid(5);
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    static const char* const folders[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                          "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
    for (const char* folder : folders) {
        if (QFile::exists(QString::fromLatin1(folder) + QLatin1String("/LCK..") + base)) return true;
    }
    return false;
}

bool OpenUnlockedPty(int* master, int* slave, QString* name, const termios* settings) {
    QList<std::pair<int, int>> held;
    bool found = false;
    for (int attempt = 0; attempt < 64 && !found; ++attempt) {
        int m = -1;
        int s = -1;
        char buffer[256] = {};
        termios tio{};
        if (settings) tio = *settings;
        if (::openpty(&m, &s, buffer, settings ? &tio : nullptr, nullptr) != 0) break;
        const QString path = QString::fromLocal8Bit(buffer);
        if (SerialLockFileExists(path)) {
            held.append({m, s});  // keeps the number taken while we look further
            continue;
        }
        *master = m;
        *slave = s;
        *name = path;
        found = true;
    }
    // Closed only once the search is over: a number released earlier could come straight back from
    // the next openpty().
    for (const auto& [m, s] : held) {
        ::close(m);
        ::close(s);
    }
    return found;
}

}  // namespace varnex::sim
