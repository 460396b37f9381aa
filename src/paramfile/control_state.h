#pragma once

#include <QString>

namespace varnex {

// The parameter window's controls as the parameter files see them: a check box's state, an
// option's selected flag, a text box's text, each found by the control's name. The window
// implements it on its widgets; tests implement it on a plain map.
class ControlState {
  public:
    virtual ~ControlState() = default;

    // 0 not ticked, 1 ticked, 2 the third (dimmed) state.
    virtual int CheckState(const QString& control) const = 0;
    virtual bool OptionSelected(const QString& control) const = 0;
    virtual QString Text(const QString& control) const = 0;

    // Setting a check box to a state other than its present one runs its click reaction, as a
    // user's click would.
    virtual void SetCheckState(const QString& control, int state) = 0;
    // true selects the option and clears the other options of its group; false clears it.
    virtual void SetOptionSelected(const QString& control, bool selected) = 0;
    virtual void SetText(const QString& control, const QString& text) = 0;
};

}  // namespace varnex
