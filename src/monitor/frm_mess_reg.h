#pragma once

#include <optional>

#include "forms/child_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace varnex {

inline constexpr const char* InvalidMessRegMessage = "Keine gültige Registeradresse vorhanden.";

// The register a typed entry names: at least 1000 as typed, rounded half to even, and with
// room for the record's last register (N + 3) in the 16-bit signed range. Nothing otherwise.
std::optional<qint16> MessRegStartRegister(const QString& text);

// The measurement-register window: reads one measurement record (value, status word,
// description code) at any register and shows its fields raw, each beside its text.
// Modbus RTU only (the main window's gate sees to that).
class frmMessReg : public ChildForm {
public:
    static constexpr const char* FormName = "frmMessReg";

    explicit frmMessReg(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
    void cmdMessRegRead_Click();

    QLabel* Label1 = nullptr;
    QLineEdit* txtMessRegNr = nullptr;
    QPushButton* cmdMessRegRead = nullptr;
    QLabel* Label2 = nullptr;  // "Beschreibung"
    QLabel* Label3 = nullptr;  // "Range"
    QLabel* Label4 = nullptr;  // "Messwert"
    QLabel* Label5 = nullptr;  // "Einheit"
    QLabel* Label6 = nullptr;  // "Alarm"
    QLabel* Label7 = nullptr;  // "Test"
    QLabel* lblMessVal = nullptr;
    QLabel* lblMessTest = nullptr;
    QLabel* lblTestTxt = nullptr;
    QLabel* lblMessAlarm = nullptr;
    QLabel* lblAlarmTxt = nullptr;
    QLabel* lblMessRange = nullptr;
    QLabel* lblRangeTxt = nullptr;
    QLabel* lblMessEinheit = nullptr;
    QLabel* lblEinheitTxt = nullptr;
    QLabel* lblMessBeschreibung = nullptr;
    QLabel* lblBezTxt = nullptr;

private:
    void ShowStatusWord(const QString& statusText);
    void ShowDescription(const QString& codeText);

    bool running_ = false;  // a read is in its exchanges or dialogs
};

}  // namespace varnex
