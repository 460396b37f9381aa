#pragma once

// The per-type set-up that the parameter reads make before they query the device: which
// controls are enabled, shown or filled with "---" for a device type. Each read keeps its own
// table of rows, one column per group of types; this applies a column.

#include <QString>
#include <initializer_list>
#include <vector>

namespace varnex {

class frmMbParameter;

// The text of a text box whose parameter the device type does not have.
inline const QString NoParameterText = QStringLiteral("---");

// What the set-up does to the controls of a row for one column of types.
enum SetupAction : unsigned {
    Keep = 0,  // left to a read step
    Enable = 1,
    Disable = 2,
    Show = 4,
    Hide = 8,
    Dash = 16,  // a text box gets "---"
};

template <int Columns>
struct SetupRow {
    std::vector<const char*> controls;
    unsigned columns[Columns];
};

// The column of a device type: the position of the first group that holds the code, or one
// past the last group for every other code.
int TypeColumn(int code, std::initializer_list<std::initializer_list<int>> groups);

// Applies `what` to each named control of the window.
void ApplySetup(frmMbParameter& window, const std::vector<const char*>& controls, unsigned what);

template <int Columns>
void ApplySetupColumn(frmMbParameter& window, const std::vector<SetupRow<Columns>>& table, int column) {
    for (const SetupRow<Columns>& row : table) ApplySetup(window, row.controls, row.columns[column]);
}

// Frame12 and its first two options name the mains frequency of the impedance measurement,
// the leakage capacitance (type 8), or the capacitance with the frequency captions (others).
void SetFrame12Captions(frmMbParameter& window, bool impedance, bool capacitance);

}  // namespace varnex
