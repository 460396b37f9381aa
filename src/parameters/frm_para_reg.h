#pragma once

#include <array>
#include <functional>

#include "forms/child_form.h"
#include "parameters/para_reg.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnex {

// The parameter-register window: reads one to ten raw holding registers of the device at
// DeviceAddress and shows each as hex, unsigned decimal and two characters; writes one
// 16-bit value into one register. Modbus RTU only (the main window's gate sees to that).
class frmParaReg : public ChildForm {
public:
    static constexpr const char* FormName = "frmParaReg";

    explicit frmParaReg(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
    void cmdRead_Click();
    void cmdWrite_Click();

    std::array<QLabel*, 1> Label1{};
    QLineEdit* txtParaReg = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cmbRegAnz = nullptr;
    QPushButton* cmdRead = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* txtRegVal = nullptr;
    QPushButton* cmdWrite = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Dezimal = nullptr;
    QLabel* Label4 = nullptr;
    std::array<QLabel*, ParaRegRows> Label6{};
    std::array<QLabel*, ParaRegRows> lblHexVal{};
    std::array<QLabel*, ParaRegRows> lblDezVal{};
    std::array<QLabel*, ParaRegRows> lblChr{};
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QFrame* Shape3 = nullptr;
    QFrame* Shape5 = nullptr;
    QFrame* Shape6 = nullptr;

private:
    void ClearValues();
    void ShowTable(const ParaRegTable& table);
    // Shows the dialog of a failed exchange (exception or CRC prompt; Cancel in the prompt
    // ends the program). False when `reply` is a reply frame.
    bool ReportFailure(const QByteArray& reply, ParaRegAccess access);
    // What both buttons do: clear the table, check the input (its message on failure, and
    // nothing sent), run the exchange with the port open around it.
    void RunClick(const std::function<ParaRegInput()>& check,
                  const std::function<void(const ParaRegInput&)>& exchange);

    bool running_ = false;  // a click is in its exchange or dialogs
};

}  // namespace varnex
