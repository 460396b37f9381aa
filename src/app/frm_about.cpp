#include "app/frm_about.h"

namespace varnex {

frmAbout::frmAbout(AppContext& ctx) : ChildForm(ctx) {}

void frmAbout::Form_Load() { ctx_.main.LockMainWindow(); }

void frmAbout::Form_Unload() { ctx_.main.UnlockMainWindow(); }

}  // namespace varnex
