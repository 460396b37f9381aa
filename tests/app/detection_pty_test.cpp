// From a fresh start to a detected device, end to end: the main window, the interface dialog
// and the address dialog drive the real serial backend against varnex-sim on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <memory>
#include <ostream>

#include "app/frm_geraeteadresse.h"
#include "app/frm_mod_bus.h"
#include "app/frm_mod_bus_terminal.h"
#include "app/mod_bus_link.h"
#include "platform/serial_port.h"
#include "sim/sim_process.h"
#include "support/msgbox_recorder.h"
#include "support/real_port_app.h"

namespace varnex {
namespace {

using test::RecordedBox;

struct Scenario {
    const char* name;
    QStringList simArguments;
    const char* baudOption;
    const char* frameOption;
    const char* address;
    const char* portPanel;
    const char* addressPanel;
    const char* captionStart;
    const char* identity;
    quint8 typeCode;
    const char* firstRequest;  // the first line of the terminal, in black
    QColor replyColour;        // the colour of the line after it
};
// Short names in test listings (ctest shows the parameter beside the test name).
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class DetectionPtyTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(DetectionPtyTest, FreshStartInterfaceAndAddressDialogFindTheDevice) {
    const Scenario& s = GetParam();
    sim::SimProcess sim;
    ASSERT_TRUE(sim.Start(s.simArguments)) << sim.Error().toStdString();

    test::MapComPortsToPty(sim.PtyPath());
    test::MsgBoxRecorder boxes;
    test::RealPortApp app;
    AppState& state = app.state;
    std::unique_ptr<SerialPort>& port = app.port;
    std::unique_ptr<frmModBus>& window = app.window;
    ASSERT_EQ(state.IniFilePath, test::ProgramConfigFile());

    window->mnuSchnittstelle->trigger();
    auto* dialog = window->findChild<ModBusLink*>(QStringLiteral("ModBusLink"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->optCom[0]->isEnabled());
    for (int i = 1; i < 16; ++i) EXPECT_FALSE(dialog->optCom[i]->isEnabledTo(dialog)) << i;
    dialog->optCom[0]->click();
    dialog->findChild<QRadioButton*>(QString::fromUtf8(s.baudOption))->click();
    dialog->findChild<QRadioButton*>(QString::fromUtf8(s.frameOption))->click();
    dialog->btnOk->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->PortPanel(), QString::fromUtf8(s.portPanel));

    window->mnuGeräteadresse->trigger();
    auto* address = window->findChild<frmGeräteadresse*>(QStringLiteral("frmGeräteadresse"));
    ASSERT_NE(address, nullptr);
    address->cmbGeraeteAdresse->setEditText(QString::fromUtf8(s.address));
    address->btnÜbernehmen->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<frmGeräteadresse*>(QStringLiteral("frmGeräteadresse")), nullptr);

    const QString identity = QString::fromUtf8(s.identity);
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{{QStringLiteral("Das Gerät ") + identity + " wurde gefunden!", 64, "Hinweis"}}));
    EXPECT_EQ(state.DeviceTypeString, identity);
    EXPECT_EQ(state.DeviceTypeCode, s.typeCode);
    EXPECT_EQ(window->AddressPanel(), QString::fromUtf8(s.addressPanel));
    EXPECT_EQ(window->Caption(),
              QString::fromUtf8(s.captionStart) + QStringLiteral("V2.2.2") + QString(12, QLatin1Char(' ')) + identity);
    EXPECT_FALSE(port->PortOpen());

    // The traffic went over the real line and stands in the terminal: request black, reply
    // in the protocol's colour, each on its own line.
    const QTextBlock request = window->terminal().RichTextBox1->document()->firstBlock();
    EXPECT_EQ(request.text(), QString::fromUtf8(s.firstRequest));
    EXPECT_EQ(request.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 0));
    const QTextBlock reply = request.next();
    ASSERT_TRUE(reply.isValid());
    EXPECT_FALSE(reply.text().isEmpty());
    EXPECT_EQ(reply.begin().fragment().charFormat().foreground().color(), s.replyColour);

    // The gate now lets the monitor through.
    window->mnuMonitor->trigger();
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(window->lastOpened, QStringLiteral("frmMbMonitor"));
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(
    BothProtocols, DetectionPtyTest,
    ::testing::Values(
        Scenario{"Modbus", {"--type", "1", "--address", "5", "--baud", "19200", "--parity", "o"}, "optBaud_4",
                 "opt8o1", "5", "ModBus RTU-Port = COM1, 19200,o,8,1", "ModBus-Geräteadresse =  5",
                 "Modbus RTU - Monitor   ", "Dorvan-T8X-1", 1,
                 "05032648000A4F17", QColor(255, 0, 0)},
        Scenario{"QVX", {"--type", "9", "--address", "45", "--protocol", "qvx"}, "optBaud_8", "opt8n1", "45",
                 "QVX-Port = COM1, 9600,e,7,1", "QVX-Geräteadresse = 45", "QVX - Monitor   ", "PORVIK", 9,
                 ":;045:IDNM?&dZm", QColor(0, 0, 255)}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnex
