#pragma once

#include "app/child_form.h"

namespace varnex {

class ModBusLink : public ChildForm {
public:
    static constexpr const char* FormName = "ModBusLink";
    explicit ModBusLink(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
};

}  // namespace varnex
