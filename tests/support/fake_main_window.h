#pragma once

#include <QMdiArea>
#include <QString>

#include "forms/app_context.h"
#include "common/main_window_access.h"
#include "support/link_fixture.h"

namespace varnex::test {

// Stands in for the main window: records lock state, the two status panels and the caption.
class FakeMainWindow : public MainWindowAccess {
public:
    void LockMainWindow() override {
        ++lockCalls;
        locked = true;
    }
    void UnlockMainWindow() override {
        ++unlockCalls;
        locked = false;
    }
    void SetPortPanel(const QString& text) override { portPanel = text; }
    QString PortPanel() const override { return portPanel; }
    void SetAddressPanel(const QString& text) override { addressPanel = text; }
    QString AddressPanel() const override { return addressPanel; }
    void SetCaption(const QString& text) override { caption = text; }
    QString Caption() const override { return caption; }

    bool locked = false;
    int lockCalls = 0;
    int unlockCalls = 0;
    QString portPanel;
    QString addressPanel;
    QString caption;
};

// What a dialog or working window needs around it: link, fake main window and an MDI area.
struct WindowFixture {
    explicit WindowFixture(SerialPort& port) : link(port), ctx{link.state, link.link, main, &area} {}

    AppState& state() { return link.state; }

    LinkFixture link;
    FakeMainWindow main;
    QMdiArea area;
    AppContext ctx;
};

}  // namespace varnex::test
