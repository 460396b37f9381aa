#include <QApplication>

#include "app/frm_mod_bus.h"
#include "common/app_state.h"
#include "platform/serial_port.h"
#include "platform/translations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    varnex::InstallGermanQtTranslations();
    varnex::AppState state;
    // The resolver reads IniFilePath when a port opens, by then the start-up has set it.
    auto port = varnex::MakeQtSerialPort(
        [&state](int n) { return varnex::PortDeviceName(n, state.IniFilePath); });
    varnex::frmModBus window(state, *port);
    window.show();
    return app.exec();
}
