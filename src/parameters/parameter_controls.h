#pragma once

// The parameter window's controls as the parameter reads, writes and set-up and the parameter
// files reach them: the values the files read and set (ControlState), and besides them each
// control's own enabled and visible flags and its caption, the not-read marks and the run's
// event pump. The window implements it on its widgets; tests implement it on plain maps, so
// a read or a write runs without a window.

#include <QString>
#include <initializer_list>

#include "parameters/parameter_catalogue.h"
#include "paramfile/control_state.h"

namespace varnex {

// Values (ControlState): a text box's text (other controls hold none, and setting it does
// nothing), a check box's state, an option's flag. Setting any of them, by the user, a read or
// a parameter file, stands for a value someone chose: it lifts the not-read mark of the
// control's parameter (see MarkNotRead), also where the control already showed that value.
class ParameterControls : public ControlState {
public:
    // A check box whose parameter was not read: the dimmed state, which it leaves for good
    // once it is set again (then it is a plain two-state box).
    virtual void ShowCheckNotRead(const QString& control) = 0;
    // Leaves the group of `option` with no option selected.
    virtual void ClearOptions(const QString& option) = 0;

    // ---- flags and captions (a control's own, not its frame's) --------------------------
    virtual void SetEnabled(const QString& control, bool enabled) = 0;
    virtual void SetVisible(const QString& control, bool visible) = 0;
    virtual bool IsHidden(const QString& control) const = 0;
    virtual bool IsEnabled(const QString& control) const = 0;
    // A frame's title, a label's, check box's or option's text.
    virtual void SetCaption(const QString& control, const QString& caption) = 0;

    // ---- not-read marks -----------------------------------------------------------------
    // Parameters whose last read failed are marked so that a write does not send what their
    // controls show, until one of their controls is set (a check box: to a state of its own;
    // an alarm word: until each of its boxes that can be set shows one, see LiftNotReadMark).
    virtual void MarkNotRead(ParamId id) = 0;
    virtual void MarkRead(ParamId id) = 0;
    virtual bool IsNotRead(ParamId id) const = 0;

    // ---- the run ------------------------------------------------------------------------
    // Pumps pending events; false when the run must stop because the window is closing.
    virtual bool PumpEvents() = 0;
    // Runs the impedance switch's click reaction for its present state, also when the state
    // did not change.
    virtual void ImpedanceSwitched() = 0;
    // Closes the window at once, also in the middle of a run: the program ends right after.
    virtual void CloseForProtocolSwitch() = 0;
};

// For implementations: lifts the not-read mark of the parameter that `control` belongs to
// for a device of `typeCode`. A check box set to the dimmed state keeps it, and an alarm word
// keeps it while one of its enabled boxes still shows the dimmed state: its other bits would
// go out as states nobody chose. (A disabled box stands for no alarm of the type; dimmed, its
// bit goes out clear.)
void LiftNotReadMark(ParameterControls& controls, const QString& control, int typeCode);

// The own flags of several controls at once.
void SetEnabled(ParameterControls& controls, std::initializer_list<const char*> names, bool enabled);
void SetVisible(ParameterControls& controls, std::initializer_list<const char*> names, bool visible);

// Whether the impedance switch is ticked (not the dimmed state).
bool ImpedanceMeasurementOn(const ParameterControls& controls);

}  // namespace varnex
