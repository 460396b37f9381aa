#pragma once

#include <QEvent>

#include "forms/child_form.h"
#include "monitor/battery_evaluation.h"
#include "monitor/monitor_widgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnex {

// The configuration section of the battery settings.
inline constexpr const char* BatterySection = "BATTERIE_PARA";

// The battery monitor: the nine measurement rows of the battery variant, the battery settings
// the user types in (kept in the configuration file), and after every pass the battery
// evaluation of the string.
class frmBatMonitor : public ChildForm, public MonitorRowControls<9> {
public:
    static constexpr const char* FormName = "frmBatMonitor";

    explicit frmBatMonitor(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
    void cmdRunMonitor_Click();
    void cmdStop_Click();
    void cmdClose_Click();

    void MbRunBatteryMonitor();
    // Evaluates the string from what the window shows and writes the result block.
    void BatteryEvaluation();

    // The status label's background colour, a LampColour.
    quint32 Label28BackColor() const { return label28Colour_; }
    // chkRoffset's value as stored: 0 unchecked, 1 checked, 2 dimmed.
    int RoffsetValue() const;
    void SetRoffsetValue(int value);

    // MonitorWindow, beside the rows and the identity.
    QObject* WindowObject() override { return this; }
    bool CloseRequested() const override { return closeRequested_; }
    void AfterPass() override;

    QLineEdit* txtBatVoltage = nullptr;
    QCheckBox* chkRoffset = nullptr;
    QLineEdit* txtRoffVal = nullptr;
    QLineEdit* txtAnzBatModul = nullptr;
    QLineEdit* txtModBer = nullptr;

    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Label38 = nullptr;
    QLabel* Label33 = nullptr;
    QLabel* Label34 = nullptr;
    QLabel* Label35 = nullptr;
    QLabel* Label28 = nullptr;

    QPushButton* cmdRunMonitor = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool MayCloseNow() override;

private:
    QWidget* BuildSettings();
    QWidget* BuildResults();
    void SetLabel28BackColor(quint32 colour);

    quint32 label28Colour_ = 0;
    bool running_ = false;
    bool closeRequested_ = false;
};

}  // namespace varnex
