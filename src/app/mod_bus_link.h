#pragma once

#include <QFrame>
#include <array>

#include "forms/child_form.h"
#include "platform/option_group.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace varnex {

// The interface dialog: COM port, protocol with line speed, and frame format. OK stores the
// choice in the shared state, PortPanel and section RS485 of the configuration file; the
// close box discards it.
class ModBusLink : public ChildForm {
public:
    static constexpr const char* FormName = "ModBusLink";
    static constexpr int PortCount = 16;
    static constexpr int BaudOptionCount = 9;  // eight Modbus line speeds and QVX
    static constexpr int QvxOption = 8;

    explicit ModBusLink(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
    void btnOk_Click();

    QGroupBox* Port = nullptr;
    std::array<QRadioButton*, PortCount> optCom{};
    QGroupBox* Baud = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QRadioButton*, BaudOptionCount> optBaud{};
    QFrame* Line1 = nullptr;
    QFrame* Shape1 = nullptr;
    QGroupBox* Frame = nullptr;
    QRadioButton* opt8n1 = nullptr;
    QRadioButton* opt8e1 = nullptr;
    QRadioButton* opt8o1 = nullptr;
    QPushButton* btnOk = nullptr;
    QLabel* Label2 = nullptr;

    // The exclusive groups of the three frames; code may clear them.
    OptionGroup* PortGroup = nullptr;
    OptionGroup* BaudGroup = nullptr;
    OptionGroup* FrameGroup = nullptr;
};

}  // namespace varnex
