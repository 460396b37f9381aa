/*
 * Keeps the texts, lamp colours and visibility of monitor rows in plain memory, so that code
 * written against the row and window interfaces can run without widgets. The window owns its row
 * target and hands it out through Rows(). Both count the writes made through their interfaces,
 * each in its own counter, and call optional hooks at set points, from which a test can act in
 * mid-run.
 */
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/lamp_colours.h"
#include "monitor/monitor_loop.h"
#include "monitor/monitor_rows.h"

namespace varnex::test {

// Monitor rows held in memory, for the decoders, the loops and the fuzz targets. Starts as a
// window does: empty texts, grey lamps, all shown.
class MemoryRowTarget : public MonitorRowTarget {
public:
    struct Row {
        QString messName, range, messwert, einheit;
        quint32 lamp = LampColour::Grey;
        bool lampVisible = true;
    };

    // Valid rows run from 0 to rowCount - 1: with 16, row 15 is the last. Row access goes through
    // at(), so row 16 throws std::out_of_range, and so does -1, which the cast to size_t turns
    // into a huge index.
    explicit MemoryRowTarget(int rowCount = 16, bool batteryWindow = false)
        : rows(static_cast<std::size_t>(rowCount)), battery(batteryWindow) {}

    int RowCount() const override { return static_cast<int>(rows.size()); }
    bool IsBatteryWindow() const override { return battery; }
    QString Text(RowColumn column, int row) const override {
        const Row& r = rows.at(static_cast<std::size_t>(row));
        switch (column) {
            case RowColumn::MessName: return r.messName;
            case RowColumn::Range: return r.range;
            case RowColumn::Messwert: return r.messwert;
            case RowColumn::Einheit: return r.einheit;
        }
        return {};
    }
    void SetText(RowColumn column, int row, const QString& text) override {
        Row& r = rows.at(static_cast<std::size_t>(row));
        switch (column) {
            case RowColumn::MessName: r.messName = text; break;
            case RowColumn::Range: r.range = text; break;
            case RowColumn::Messwert: r.messwert = text; break;
            case RowColumn::Einheit: r.einheit = text; break;
        }
        // Counts calls, not changes: writing the same text again still adds one.
        ++writes;
        // The new text is already stored, so the hook can read it back. Lamp writes do not call
        // it.
        if (onWrite) onWrite(column, row);
    }
    quint32 LampBackColor(int row) const override { return rows.at(static_cast<std::size_t>(row)).lamp; }
    void SetLampBackColor(int row, quint32 colour) override {
        rows.at(static_cast<std::size_t>(row)).lamp = colour;
        ++writes;
    }
    bool LampVisible(int row) const override { return rows.at(static_cast<std::size_t>(row)).lampVisible; }
    void SetLampVisible(int row, bool visible) override {
        rows.at(static_cast<std::size_t>(row)).lampVisible = visible;
        ++writes;
    }
    quint32 TestLampBackColor(TestLamp lamp) const override {
        return lamp == TestLamp::Intern ? testIntern : testExtern;
    }
    void SetTestLampBackColor(TestLamp lamp, quint32 colour) override {
        (lamp == TestLamp::Intern ? testIntern : testExtern) = colour;
        ++writes;
    }

    // Direct access to a row; changes made through it skip both the write count and onWrite.
    Row& operator[](int row) { return rows.at(static_cast<std::size_t>(row)); }

    std::vector<Row> rows;
    bool battery = false;
    quint32 testIntern = LampColour::Grey;
    quint32 testExtern = LampColour::Grey;
    int writes = 0;
    // Runs after every text write, e.g. to click Stop while a given row is shown.
    std::function<void(RowColumn column, int row)> onWrite;
};

// A monitor window in memory: rows, identity texts and a count of the passes.
class MemoryMonitorWindow : public MonitorWindow {
public:
    explicit MemoryMonitorWindow(int rowCount = 16, bool batteryWindow = false)
        : rows(rowCount, batteryWindow), object(std::make_unique<QObject>()) {}

    MonitorRowTarget& Rows() override { return rows; }
    QObject* WindowObject() override { return object.get(); }
    bool CloseRequested() const override { return closeRequested; }
    void SetIdentityText(IdentityLabel label, const QString& text) override {
        identity[label] = text;
        // The window's own counter; row texts and lamps add to rows.writes instead.
        ++writes;
    }
    void AfterPass() override {
        ++passes;
        // The count is raised first, so the hook sees passes as 1 on its first call.
        if (onAfterPass) onAfterPass();
    }
    // Stands for the window's widget being destroyed: the loop must not come back.
    void DestroyWidget() { object.reset(); }

    MemoryRowTarget rows;
    // Null once DestroyWidget has run, and WindowObject then returns null; the rows, held by
    // value, stay readable.
    std::unique_ptr<QObject> object;
    bool closeRequested = false;
    std::map<IdentityLabel, QString> identity;
    int passes = 0;
    int writes = 0;
    std::function<void()> onAfterPass;
};

}  // namespace varnex::test
