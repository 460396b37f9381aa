#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "link/terminal_log.h"

namespace varnex::test {

// A TerminalLog that keeps every insertion, for asserting what the link layers logged.
class RecordingTerminal : public TerminalLog {
public:
    struct Entry {
        QString text;
        QColor colour;
    };
    void Insert(const QString& text, const QColor& colour) override { entries.append({text, colour}); }
    void MoveToEnd() override { ++moveToEndCalls; }
    void Refresh() override { ++refreshCalls; }

    QList<Entry> entries;
    int moveToEndCalls = 0;
    int refreshCalls = 0;
};

}  // namespace varnex::test
