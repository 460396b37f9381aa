#pragma once

// Helpers shared by the fuzz targets.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace varnex::fuzz {

// The input as bytes.
inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input as text the way the program gets device text: one byte a character (Latin-1),
// so every byte value reaches the code under test.
inline QString Latin1Text(const uint8_t* data, size_t size) {
    return QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Pieces of the input, each a length byte and that many bytes (the last one may be short).
inline QList<QByteArray> LengthPrefixed(const QByteArray& data) {
    QList<QByteArray> pieces;
    qsizetype at = 0;
    while (at < data.size()) {
        const int length = static_cast<quint8>(data[at++]);
        pieces.append(data.mid(at, length));
        at += length;
    }
    return pieces;
}

// A property of the target that must hold: a finding when it does not.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

// What a window shows never reads "NaN" or "Inf" (in any letter case).
inline void CheckNoNonFinite(const QString& shown) {
    Check(!shown.contains(QLatin1String("nan"), Qt::CaseInsensitive));
    Check(!shown.contains(QLatin1String("inf"), Qt::CaseInsensitive));
}

}  // namespace varnex::fuzz
