#pragma once

#include <QColor>
#include <QString>

namespace varnex {

// The traffic log the link layers write to; the terminal window implements it.
class TerminalLog {
public:
    virtual ~TerminalLog() = default;
    // Inserts `text` in `colour` at the insertion point, which then stands behind it.
    virtual void Insert(const QString& text, const QColor& colour) = 0;
    // Moves the insertion point to the end of the text.
    virtual void MoveToEnd() = 0;
    // Called by the working windows before each run: repaints the log, and nothing more, so
    // the traffic of earlier runs stays readable.
    virtual void Refresh() = 0;
};

inline const QColor TerminalRequestColour{0, 0, 0};
inline const QColor TerminalModbusReplyColour{255, 0, 0};
inline const QColor TerminalQvxReplyColour{0, 0, 255};

}  // namespace varnex
