#pragma once

#include "paramfile/control_state.h"
#include "paramfile/parameter_file.h"

namespace varnex {

class frmMbParameter;
struct CommonDialog;

// The parameter window's controls as the parameter files read and set them. A control set
// from a file shows a value again, not a failed read: its not-read mark goes.
class WindowControlState : public ControlState {
  public:
    explicit WindowControlState(frmMbParameter& window) : window_(window) {}

    int CheckState(const QString& control) const override;
    bool OptionSelected(const QString& control) const override;
    QString Text(const QString& control) const override;
    void SetCheckState(const QString& control, int state) override;
    void SetOptionSelected(const QString& control, bool selected) override;
    void SetText(const QString& control, const QString& text) override;

  private:
    frmMbParameter& window_;
};

// The window's file dialog as the parameter files ask for a file.
FileChooser SaveDialog(CommonDialog& dialog);
FileChooser OpenDialog(CommonDialog& dialog);

}  // namespace varnex
