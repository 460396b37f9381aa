#pragma once

#include "common/app_state.h"
#include "common/main_window_access.h"
#include "link/link_context.h"

class QMdiArea;

namespace varnex {

// What the windows of the program share: state, link, the main window's small interface and
// the area child windows open in.
struct AppContext {
    AppState& state;
    LinkContext& link;
    MainWindowAccess& main;
    QMdiArea* mdiArea = nullptr;
};

}  // namespace varnex
