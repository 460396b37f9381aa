#pragma once

#include <termios.h>

#include <QString>

namespace varnex::sim {

// openpty(), but never a pseudo-terminal whose number a serial-port lock file still names.
//
// Qt's serial port locks each port with /var/lock/LCK..pts_N and removes the lock only after it
// has closed the device. Between the two, the kernel may already hand the number N to another
// process's openpty(), whose port then fails to open ("Permission error while locking the
// device"). Tests running side by side hit that; a pair whose number is still locked is kept
// until a free one is found, then let go.
bool OpenUnlockedPty(int* master, int* slave, QString* name, const termios* settings = nullptr);

// The lock file names Qt's serial port would use for the device `path`.
bool SerialLockFileExists(const QString& path);

}  // namespace varnex::sim
