#pragma once

class QMdiArea;

namespace varnex {

struct AppState;
struct LinkContext;
class MainWindowAccess;

// What the windows of the program share: state, link, the main window's small interface and
// the area child windows open in.
struct AppContext {
    AppState& state;
    LinkContext& link;
    MainWindowAccess& main;
    QMdiArea* mdiArea = nullptr;
};

}  // namespace varnex
