#pragma once

#include "app/child_form.h"

namespace varnex {

class frmAbout : public ChildForm {
public:
    static constexpr const char* FormName = "frmAbout";
    explicit frmAbout(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
};

}  // namespace varnex
