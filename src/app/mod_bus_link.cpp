#include "app/mod_bus_link.h"

namespace varnex {

ModBusLink::ModBusLink(AppContext& ctx) : ChildForm(ctx) {}

void ModBusLink::Form_Load() { ctx_.main.LockMainWindow(); }

void ModBusLink::Form_Unload() { ctx_.main.UnlockMainWindow(); }

}  // namespace varnex
