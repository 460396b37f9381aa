#pragma once

#include "forms/child_form.h"

class QLabel;
class QPushButton;

namespace varnex {

// The about box: title, version and purpose of the program.
class frmAbout : public ChildForm {
public:
    static constexpr const char* FormName = "frmAbout";
    explicit frmAbout(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
    void cmdOK_Click();

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;
};

}  // namespace varnex
