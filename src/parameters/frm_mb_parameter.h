#pragma once

#include <QHash>
#include <QSet>
#include <array>

#include "forms/child_form.h"
#include "parameters/parameter_catalogue.h"
#include "parameters/parameter_controls.h"
#include "platform/option_group.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace varnex {

// The window's file dialog: title, preset file name and filter are set before it is shown;
// afterwards FileName holds the chosen full path, or the unchanged preset after a cancel.
struct CommonDialog {
    QString DialogTitle;
    QString FileName;
    QString Filter;
    void ShowOpen();
    void ShowSave();
};

// The parameter window: every setting of the connected device as a control. It reads the
// device when it opens and on request, writes the edited settings back and carries the two
// parameter-file buttons. The reads and writes (mb_parameters, qvx_parameters) and the file
// glue reach its controls through ParameterControls.
class frmMbParameter : public ChildForm, public ParameterControls {
public:
    static constexpr const char* FormName = "frmMbParameter";

    explicit frmMbParameter(AppContext& ctx);

    // Handlers.
    void Form_Load() override;
    void Form_Unload() override;
    void cmdReadPara_Click();
    void cmdWritePara_Click();
    void cmd_Para_File_open_Click();
    void cmd_Para_File_Save_Click();
    void cmdClose_Click();
    void chkZe_Click();

    AppContext& context() { return ctx_; }

    // The controls by their names ("txtRWarnung", "chkR1_Bit_07", "optBaud0", "lblTan",
    // "Frame12", "cmdClose", ...); nullptr for an unknown name or a control of another kind.
    // The parameters' controls and labels are built from their catalogue rows and stand in
    // the frames of the window's layout.
    QWidget* Control(const QString& name) const;
    QLineEdit* TextBox(const QString& name) const;
    QCheckBox* CheckBox(const QString& name) const;
    QRadioButton* Option(const QString& name) const;
    QLabel* Label(const QString& name) const;
    QGroupBox* Frame(const QString& name) const;
    // The exclusive group of an option button.
    OptionGroup* GroupOf(const QRadioButton* option) const;
    QCheckBox* AlarmBit(int relay, int bit) const;  // relay 1 or 2, bit 1..11

    // A run (read or write) goes on. A close of the window meanwhile is held back: the run
    // stops at its next event pump and the window closes once it has ended, so a run never
    // works on a destroyed window.
    bool RunActive() const { return runDepth_ > 0; }

    // ParameterControls. A text box needs no not-read mark: after a failed read it shows the
    // result text, which no write takes. A check box's change of state and an option chosen,
    // by the user too, lift the mark of their parameter.
    QString Text(const QString& control) const override;
    void SetText(const QString& control, const QString& text) override;
    int CheckState(const QString& control) const override;
    void SetCheckState(const QString& control, int state) override;
    bool OptionSelected(const QString& control) const override;
    void SetOptionSelected(const QString& control, bool selected) override;
    void ShowCheckNotRead(const QString& control) override;
    void ClearOptions(const QString& option) override;
    void SetEnabled(const QString& control, bool enabled) override;
    void SetVisible(const QString& control, bool visible) override;
    bool IsHidden(const QString& control) const override;
    bool IsEnabled(const QString& control) const override;
    void SetCaption(const QString& control, const QString& caption) override;
    void MarkNotRead(ParamId id) override { notRead_.insert(id); }
    void MarkRead(ParamId id) override { notRead_.remove(id); }
    bool IsNotRead(ParamId id) const override { return notRead_.contains(id); }
    bool PumpEvents() override;
    void ImpedanceSwitched() override { chkZe_Click(); }
    void CloseForProtocolSwitch() override;

    // Buttons, file dialog, decoration.
    QPushButton* cmdReadPara = nullptr;
    QPushButton* cmdWritePara = nullptr;
    QPushButton* cmd_Para_File_open = nullptr;
    QPushButton* cmd_Para_File_Save = nullptr;
    QPushButton* cmdClose = nullptr;
    CommonDialog CommonDialog1;
    std::array<QFrame*, 7> Shape{};  // Shape1 .. Shape7

protected:
    bool MayCloseNow() override;

private:
    // A state change of a check box lifts the not-read mark of its parameter.
    void ClearNotReadMark(const QString& controlName);
    void BuildControls();
    void BuildLayout();
    // Registers a control under its name (the objectName too).
    template <typename T>
    T* Named(T* widget, const QString& name);
    // A parameter's control or label of the catalogue, in `frame`; its options join `group`.
    QWidget* MakeControl(const QString& name, QGroupBox* frame, OptionGroup*& group);

    // The load's per-type set-up under Modbus.
    void ApplyRelayBitCaptions(int typeCode);
    void ApplyRangeCaptions(int typeCode);

    // Runs one read or write with the stop-on-close guard.
    template <typename Run>
    void GuardedRun(Run run);
    // Both buttons' handler: disable, refresh the log, run the protocol's read or write, enable.
    using Sequence = void (*)(ParameterControls&, AppContext&);
    void ButtonRun(Sequence qvx, Sequence modbus);

    QHash<QString, QWidget*> controls_;
    int runDepth_ = 0;
    bool stopRequested_ = false;
    bool closeAfterRun_ = false;
    bool closing_ = false;  // a close that must go through (program end after a switch)
    QSet<ParamId> notRead_;
};

}  // namespace varnex
