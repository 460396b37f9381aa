#pragma once

#include <QString>

#include "forms/child_form.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace varnex {

// The device-address dialog: looks for the device at the entered bus address with the
// protocol that FrameFormat selects, and takes over its identity and type code.
class frmGeräteadresse : public ChildForm {
public:
    static constexpr const char* FormName = "frmGeräteadresse";
    // Addresses the dialog accepts: 0 and the addresses of its list.
    static constexpr int FirstListAddress = 2;
    static constexpr int LastListAddress = 247;

    explicit frmGeräteadresse(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
    void btnÜbernehmen_Click();

    QLabel* Label1 = nullptr;
    QComboBox* cmbGeraeteAdresse = nullptr;
    QPushButton* btnÜbernehmen = nullptr;

protected:
    bool MayCloseNow() override;

private:
    // Runs the detection for the entered text; false when the window went away meanwhile.
    bool DetectModbus(const QString& addressText);
    bool DetectQvx(const QString& addressText);

    bool detectionRunning_ = false;
};

// True for the address numbers the dialog accepts (the number as the device address uses it).
bool IsAcceptedDeviceAddress(double number);
// True for the address texts the dialog lets through to the detection: a plain decimal number
// that IsAcceptedDeviceAddress takes, and under QVX one to three characters after leading
// blanks (the QVX address goes on the bus as typed).
bool IsAcceptedDeviceAddressText(const QString& text, bool qvx);

}  // namespace varnex
