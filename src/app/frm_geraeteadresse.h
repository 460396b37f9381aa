#pragma once

#include "app/child_form.h"

namespace varnex {

class frmGeräteadresse : public ChildForm {
public:
    static constexpr const char* FormName = "frmGeräteadresse";
    explicit frmGeräteadresse(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
};

}  // namespace varnex
