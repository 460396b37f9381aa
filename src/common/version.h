#pragma once

#include <QString>

namespace varnex {

inline constexpr int AppVersionMajor = 2;
inline constexpr int AppVersionMinor = 2;
inline constexpr int AppVersionRevision = 2;

inline constexpr const char* AppTitle = "MODBUS RTU / QVX - Monitor";

// "2.2.2": the three numbers in decimal, joined with ".".
inline QString AppVersionText() {
    return QStringLiteral("%1.%2.%3").arg(AppVersionMajor).arg(AppVersionMinor).arg(AppVersionRevision);
}

}  // namespace varnex
