/*
 * Reads and sets check boxes, option buttons and text boxes by control name for the code that
 * saves and loads parameter files. The window is asked for the widget on each call; a name without
 * one reads as 0, false or an empty text and is ignored when set. Each setter clears the not-read
 * mark last, after the widget has taken its value. The choosers at the end wrap a dialog object as
 * the function that code calls.
 */
#include "parameters/window_control_state.h"

#include "parameters/frm_mb_parameter.h"

namespace varnex {

namespace {

// The state numbers of the files (0 not ticked, 1 ticked, 2 dimmed) and Qt's states, whose
// numbers differ.
constexpr Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};

}  // namespace

int WindowControlState::CheckState(const QString& control) const {
    const QCheckBox* box = window_.CheckBox(control);
    if (!box) return 0;
    // The index is the file's number: Qt::PartiallyChecked, 1 in Qt, gives 2 here.
    for (int state = 0; state < 3; ++state)
        if (box->checkState() == kStates[state]) return state;
    return 0;
}

bool WindowControlState::OptionSelected(const QString& control) const {
    const QRadioButton* option = window_.Option(control);
    return option && option->isChecked();
}

QString WindowControlState::Text(const QString& control) const {
    const QLineEdit* box = window_.TextBox(control);
    return box ? box->text() : QString();
}

void WindowControlState::SetCheckState(const QString& control, int state) {
    QCheckBox* box = window_.CheckBox(control);
    // The range check must come before kStates is indexed.
    if (!box || state < 0 || state > 2) return;
    // The dimmed state turns the box into a three-state box. A change runs the click reaction.
    box->setCheckState(kStates[state]);
    window_.ClearNotReadMark(control);
}

void WindowControlState::SetOptionSelected(const QString& control, bool selected) {
    QRadioButton* option = window_.Option(control);
    OptionGroup* group = window_.GroupOf(option);
    if (!option || !group) return;
    // Clearing an option that is not selected leaves its group alone, so keys reading true, false,
    // false in turn keep the first option selected.
    if (selected)
        group->Select(option);
    else if (option->isChecked())
        group->Clear();  // the others are clear already
    window_.ClearNotReadMark(control);
}

void WindowControlState::SetText(const QString& control, const QString& text) {
    QLineEdit* box = window_.TextBox(control);
    if (!box) return;
    box->setText(text);
    window_.ClearNotReadMark(control);
}

namespace {

// The returned function holds a reference, so the dialog must outlive it. FileName carries the
// preset in and the answer out: left untouched, it returns the preset, which callers take for a
// cancel.
FileChooser Chooser(CommonDialog& dialog, void (CommonDialog::*show)()) {
    return [&dialog, show](const QString& title, const QString& preset, const QString& filter) {
        dialog.DialogTitle = title;
        dialog.FileName = preset;
        dialog.Filter = filter;
        (dialog.*show)();
        return dialog.FileName;
    };
}

}  // namespace

FileChooser SaveDialog(CommonDialog& dialog) {
    return Chooser(dialog, &CommonDialog::ShowSave);
}
FileChooser OpenDialog(CommonDialog& dialog) {
    return Chooser(dialog, &CommonDialog::ShowOpen);
}

}  // namespace varnex
