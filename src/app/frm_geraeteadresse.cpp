#include "app/frm_geraeteadresse.h"

namespace varnex {

frmGeräteadresse::frmGeräteadresse(AppContext& ctx) : ChildForm(ctx) {}

void frmGeräteadresse::Form_Load() { ctx_.main.LockMainWindow(); }

void frmGeräteadresse::Form_Unload() { ctx_.main.UnlockMainWindow(); }

}  // namespace varnex
