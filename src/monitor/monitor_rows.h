#pragma once

// The rows of a monitor window as the record decoders and the monitor loops see them, and the
// operations that read one measurement record and show it as a row.

#include <QLabel>
#include <QString>
#include <QtGlobal>
#include <span>

#include "platform/lamp.h"

namespace varnex {

struct LinkContext;

// The label columns of a row: lblMessName, lblRange, lblMesswert, lblEinheit.
enum class RowColumn { MessName, Range, Messwert, Einheit };
// The window's pair of self-test lamps: LED_TEST_INTERN, LED_TEST_EXTERN.
enum class TestLamp { Intern, Extern };

// What both monitor windows offer the decoders: rows 0..RowCount()-1, each with four labels
// and an alarm lamp (LED), and one pair of test lamps. Lamp colours are LampColour values.
class MonitorRowTarget {
public:
    virtual ~MonitorRowTarget() = default;

    virtual int RowCount() const = 0;
    // The battery window shows a few fields differently (its alarm lamps, row 3 above range,
    // the names of the voltage limits).
    virtual bool IsBatteryWindow() const = 0;

    virtual QString Text(RowColumn column, int row) const = 0;
    virtual void SetText(RowColumn column, int row, const QString& text) = 0;
    virtual quint32 LampBackColor(int row) const = 0;
    virtual void SetLampBackColor(int row, quint32 colour) = 0;
    // The lamp's own shown/hidden state (a hidden lamp keeps taking colours).
    virtual bool LampVisible(int row) const = 0;
    virtual void SetLampVisible(int row, bool visible) = 0;
    virtual quint32 TestLampBackColor(TestLamp lamp) const = 0;
    virtual void SetTestLampBackColor(TestLamp lamp, quint32 colour) = 0;
};

// A minimum width that holds `sample` in the widget's font, so a window opened empty does not
// cut the longest text a control gets later.
int WidthFor(const QWidget* widget, const QString& sample);

// Labels the monitor rewrites while it runs have a fixed size: a new text then repaints the
// label alone, where a label free to change its size has the whole window laid out again on
// every new text. FitLabel fixes a label's size to its text and `sample`; SetFittedText shows a
// text in such a label (nothing when it shows it already) and widens the label, laying the
// window out once, where the text needs more room.
void FitLabel(QLabel* label, const QString& sample);
void SetFittedText(QLabel* label, const QString& text);

// The target over a window's control arrays (all of the same length).
class WidgetRowTarget : public MonitorRowTarget {
public:
    struct Controls {
        std::span<QLabel* const> lblMessName;
        std::span<QLabel* const> lblRange;
        std::span<QLabel* const> lblMesswert;
        std::span<QLabel* const> lblEinheit;
        std::span<Lamp* const> LED;
        Lamp* LED_TEST_INTERN = nullptr;
        Lamp* LED_TEST_EXTERN = nullptr;
    };
    WidgetRowTarget(const Controls& controls, bool batteryWindow)
        : c_(controls), battery_(batteryWindow) {}

    int RowCount() const override { return static_cast<int>(c_.LED.size()); }
    bool IsBatteryWindow() const override { return battery_; }
    QString Text(RowColumn column, int row) const override { return Label(column, row)->text(); }
    void SetText(RowColumn column, int row, const QString& text) override {
        SetFittedText(Label(column, row), text);
    }
    quint32 LampBackColor(int row) const override { return c_.LED[Index(row)]->BackColor(); }
    void SetLampBackColor(int row, quint32 colour) override { c_.LED[Index(row)]->SetBackColor(colour); }
    bool LampVisible(int row) const override { return !c_.LED[Index(row)]->isHidden(); }
    void SetLampVisible(int row, bool visible) override { c_.LED[Index(row)]->setHidden(!visible); }
    quint32 TestLampBackColor(TestLamp lamp) const override { return TestLampWidget(lamp)->BackColor(); }
    void SetTestLampBackColor(TestLamp lamp, quint32 colour) override {
        TestLampWidget(lamp)->SetBackColor(colour);
    }

private:
    static std::size_t Index(int row) { return static_cast<std::size_t>(row); }
    QLabel* Label(RowColumn column, int row) const;
    Lamp* TestLampWidget(TestLamp lamp) const {
        return lamp == TestLamp::Intern ? c_.LED_TEST_INTERN : c_.LED_TEST_EXTERN;
    }

    Controls c_;
    bool battery_;
};

// What a row read reports each exchange to: a monitor run, which decides whether it goes on.
class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;
    // After every exchange; `noReply` when the device did not answer. False: the run ends now.
    virtual bool AfterExchange(bool noReply) = 0;
};

// The reads of a record. Every caller passes Count 2 for the value and 1 for the others.
// The value: NumberToText of the single in the four data bytes, or "---" when the read failed.
QString MbReadRecordValue(LinkContext& link, qint16 startRegister, qint16 count);
// The register's value as decimal text, or the failure text of the read, unchanged.
QString MbReadStatusWord(LinkContext& link, qint16 startRegister, qint16 count);
QString MbReadDescriptionCode(LinkContext& link, qint16 startRegister, qint16 count);

// The show operations: each writes one field of a record into row `row` of `target`.
void MbShowChannelValue(MonitorRowTarget& target, const QString& valueText, int row,
                        quint8 deviceTypeCode);
void MbShowTestLamps(MonitorRowTarget& target, const QString& statusText);
void MbShowAlarmLamp(MonitorRowTarget& target, const QString& statusText, int row);
void MbShowRangeFlag(MonitorRowTarget& target, const QString& statusText, int row);
void MbShowUnit(MonitorRowTarget& target, const QString& statusText, int row);
void MbShowChannelDescription(MonitorRowTarget& target, const QString& codeText, int row);

// Reads the record at `startRegister` (three requests: value, status word, description code)
// and shows it as row `row`. The port must be open. With a `run`, each exchange is reported to
// it; false when the run ended partway (the rest of the row is then left as it was).
bool MbUpdateChannelRow(LinkContext& link, MonitorRowTarget& target, qint16 startRegister, int row,
                        ExchangeObserver* run = nullptr);

}  // namespace varnex
