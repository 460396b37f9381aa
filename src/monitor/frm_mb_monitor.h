#pragma once

#include <span>

#include "forms/child_form.h"
#include "monitor/device_commands.h"
#include "monitor/monitor_legends.h"
#include "monitor/monitor_widgets.h"

class QLabel;
class QPushButton;
class QSlider;

namespace varnex {

// The monitor window: the device's live values in 16 rows (Modbus fills 0..8, QVX 0..14),
// the self-test lamps, the identity, the fault location and the device commands.
class frmMbMonitor : public ChildForm, public MonitorRowControls<MonitorWindowRows> {
public:
    static constexpr const char* FormName = "frmMbMonitor";

    explicit frmMbMonitor(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
    void cmdClose_Click();
    void cmdRunMonitor_Click();
    void cmdStop_Click();
    void cmdCLR_Click();
    void cmdFACT_Click();
    void cmdFACTall_Click();
    void cmdTest_Click();
    void cmdCal_Click();

    // The loops.
    void MbRunMonitor();
    void QvxRunMonitor();
    // The fault-location display from the location row's caption.
    void ShowFaultLocation(const QString& location, std::span<const char* const> noLocationTexts);

    // MonitorWindow, beside the rows and the identity.
    QObject* WindowObject() override { return this; }
    bool CloseRequested() const override { return closeRequested_; }
    void AfterPass() override;

    QSlider* Slider1 = nullptr;
    QLabel* lblFehlerVorzeichen = nullptr;
    QLabel* lblRePos = nullptr;
    QLabel* lblReNeg = nullptr;
    QPushButton* cmdRunMonitor = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdCLR = nullptr;
    QPushButton* cmdFACT = nullptr;
    QPushButton* cmdFACTall = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdCal = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool MayCloseNow() override;

private:
    QWidget* BuildFaultLocation();
    QWidget* BuildButtons();
    // Runs `work` as the window's one operation at a time; a close asked for meanwhile
    // happens afterwards. False when the window is gone.
    template <typename Work>
    bool Busy(Work work);
    void Command(DeviceCommandId id);
    void SetCalEnabledByType();

    bool busy_ = false;
    bool closeRequested_ = false;
    bool runningQvx_ = false;
};

}  // namespace varnex
