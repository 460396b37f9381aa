/*
 * Runs the real main window on a fake serial port and checks start-up from the configuration file,
 * menus and toolbar, the gates before the working windows, the docking of the terminal, the lock
 * held by child windows, and program end. A test prepares the file with WriteConfig before
 * Start(), because the settings are read at start; values needed later go straight into the shared
 * state, which the window works on. Docking is tested twice, through the window's timer handler
 * and as plain arithmetic in ComputeTerminalDock. The exit tests run in a child process and report
 * through stderr.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QMenuBar>
#include <functional>
#include <cstdio>
#include <memory>

#include "common/app_state.h"
#include "forms/child_form.h"
#include "app/frm_mod_bus.h"
#include "link/modbus_link.h"
#include "sim/device.h"
#include "support/fake_serial_port.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::FakeSerialPort;
using test::MsgBoxRecorder;
using test::RecordedBox;

// The path is worked out here separately from the program; the first-start test compares it with
// state.IniFilePath, so the two cannot drift apart unnoticed.
QString ConfigFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }
QString ConfigFile() { return QDir(ConfigFolder()).filePath(QStringLiteral("Varnex_Monitor.ini")); }

// Opened without text mode, so the line ends reach the disk exactly as given, which the tests with
// lone CR and LF depend on. A failed ASSERT leaves this helper only; the calling test goes on.
void WriteConfig(const QByteArray& content) {
    QFile f(ConfigFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A file that cannot be opened reads as empty, the same as one without content.
QByteArray ReadConfig() {
    QFile f(ConfigFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Splits at CR LF only and drops empty lines. Comparisons thus ignore blank lines between sections
// but do check the order; a file with other line ends would come back as a single line.
QStringList ConfigLines() {
    QStringList lines;
    for (const QString& line : QString::fromLatin1(ReadConfig()).split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

class MainWindowTest : public ::testing::Test {
protected:
    // The file sits at one fixed path, so what an earlier test left there has to go, or a first
    // start would not be one. The folder may not exist yet, and WriteConfig does not create it.
    void SetUp() override {
        QDir().mkpath(ConfigFolder());
        QFile::remove(ConfigFile());
    }

    // Not part of SetUp, so that a test can write its file first. The window is also shown, since
    // docking, visibility and the native window title are examined later.
    frmModBus& Start() {
        window = std::make_unique<frmModBus>(state, port);
        window->show();
        return *window;
    }

    // Looks up by object name and returns null if there is no such child of that type. UTF-8 is
    // needed for names such as mnuGeräteadresse.
    template <typename T>
    T* Find(const char* name) {
        return window->findChild<T*>(QString::fromUtf8(name));
    }

    // Finds the action by its key and returns the button the toolbar made for it, so a test clicks
    // what the user clicks and does not call the handler.
    QToolButton* ToolButton(const char* key) {
        return qobject_cast<QToolButton*>(window->Toolbar1->widgetForAction(Find<QAction>(key)));
    }

    AppState state;
    FakeSerialPort port;
    MsgBoxRecorder boxes;
    // Declared last and so destroyed first, while the state and the port it was given still exist.
    std::unique_ptr<frmModBus> window;
};

// ---- start-up ---------------------------------------------------------------------------

TEST_F(MainWindowTest, FirstStartWritesTheDefaultsInOrder) {
    Start();
    EXPECT_EQ(QDir::cleanPath(state.IniFilePath), QDir::cleanPath(ConfigFile()));
    // Numbers are written here without the leading blank the interface dialog puts in front of
    // them; both forms are read back alike.
    EXPECT_EQ(ConfigLines(),
              (QStringList{"[RS485]", "COM=0", "BAUD=0", "FRAME=", "[BATTERIE_PARA]", "U_MODUL=10,73",
                           "ON_ROFF=0", "ROFF_VAL=20000", "ANZ_MODULE=36", "MODUL_BER=5000"}));
    EXPECT_EQ(state.ComPort, 0);
    EXPECT_EQ(state.BaudRate, 0);
    EXPECT_EQ(state.FrameFormat, QString());
    // An empty frame names neither protocol, so the panel shows the bare "Port" and ends after the
    // speed.
    EXPECT_EQ(Find<QLabel>("PortPanel")->text(), QStringLiteral("Port = COM0, 0"));
    EXPECT_EQ(Find<QLabel>("AddressPanel")->text(), QString());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ModBus RTU / QVX - Monitor   V2.2.2"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(port.open);
    // Starting does not probe the ports; the interface dialog does that when it opens.
    EXPECT_EQ(port.openCount, 0);
    EXPECT_EQ(window->Timer2.interval(), 500);
    EXPECT_TRUE(window->Timer2.isActive());
    // Main window right of the terminal, the terminal shown at the top left.
    EXPECT_EQ(window->pos(), QPoint(window->terminal().frameGeometry().width(), 0));
    EXPECT_EQ(window->terminal().pos(), QPoint(0, 0));
    EXPECT_TRUE(window->terminal().isVisible());
}

TEST_F(MainWindowTest, AnEmptyComValueRewritesAllEightDefaults) {
    // Only the value of COM is empty, yet the good speed, frame and battery values are replaced
    // too: an empty COM counts as a first start.
    WriteConfig("[RS485]\r\nCOM=\r\nBAUD=19200\r\nFRAME=,n,8,1\r\n"
                "[BATTERIE_PARA]\r\nU_MODUL=12\r\nANZ_MODULE=10\r\n");
    Start();
    // Keys already in the file keep their place and missing ones are added at the end of their
    // section. That is why ANZ_MODULE now stands before ON_ROFF, unlike in a file written from
    // nothing.
    EXPECT_EQ(ConfigLines(),
              (QStringList{"[RS485]", "COM=0", "BAUD=0", "FRAME=", "[BATTERIE_PARA]", "U_MODUL=10,73",
                           "ANZ_MODULE=36", "ON_ROFF=0", "ROFF_VAL=20000", "MODUL_BER=5000"}));
    EXPECT_EQ(state.BaudRate, 0);
    EXPECT_EQ(state.FrameFormat, QString());
}

// Zero is a value and not an empty entry, so the defaults are not written. The file stays the same
// byte for byte, even though several battery keys are missing from it.
TEST_F(MainWindowTest, AComOfZeroIsLeftAlone) {
    const QByteArray content = "[RS485]\r\nCOM=0\r\nBAUD=0\r\nFRAME=\r\n[BATTERIE_PARA]\r\nU_MODUL=12\r\n";
    WriteConfig(content);
    Start();
    EXPECT_EQ(ReadConfig(), content);
}

// A configuration file saved with LF or lone-CR line ends keeps its settings: nothing is
// written over them, and the port settings are the stored ones.
TEST_F(MainWindowTest, TheStoredSettingsAreUsedWhateverTheLineEnds) {
    for (const char* lineEnd : {"\r", "\n"}) {
        SCOPED_TRACE(QByteArray(lineEnd).toPercentEncoding().toStdString());
        // The old window goes before the state is replaced, because it works on that same object.
        window.reset();
        state = AppState();
        // Written with CR LF and then converted as a whole, so both rounds hold the same settings
        // and differ in nothing but the line end.
        const QByteArray content = QByteArray("[RS485]\r\nCOM=4\r\nBAUD=19200\r\nFRAME=,o,8,1\r\n"
                                              "[BATTERIE_PARA]\r\nU_MODUL=12\r\n")
                                       .replace("\r\n", lineEnd);
        WriteConfig(content);
        Start();
        EXPECT_EQ(ReadConfig(), content);
        EXPECT_EQ(state.ComPort, 4);
        EXPECT_EQ(state.BaudRate, 19200);
        EXPECT_EQ(state.FrameFormat, ",o,8,1");
        EXPECT_EQ(Find<QLabel>("PortPanel")->text(), "ModBus RTU-Port = COM4, 19200,o,8,1");
    }
}

// The first three fields are the raw texts placed in the file; the rest is what must come out of
// them in the state and on the panel.
struct PanelCase {
    const char* com;
    const char* baud;
    const char* frame;
    qint16 comPort;
    qint32 baudRate;
    const char* panel;
};

TEST_F(MainWindowTest, PortPanelShowsTheStoredSettings) {
    // The frame alone decides the prefix: ",e,7,1" gives QVX, the three 8-bit frames give ModBus
    // RTU, anything else the bare "Port". 70000 exceeds the 32767 of a qint16 and 3000000000 the
    // 2147483647 of a qint32, so both become 0; "2.5" is read as 2 and "abc" as 0.
    const PanelCase cases[] = {
        {" 3", " 9600", ",e,8,1", 3, 9600, "ModBus RTU-Port = COM3, 9600,e,8,1"},
        {"1", "9600", ",e,7,1", 1, 9600, "QVX-Port = COM1, 9600,e,7,1"},
        {"16", "115200", ",n,8,1", 16, 115200, "ModBus RTU-Port = COM16, 115200,n,8,1"},
        {"2", "19200", ",o,8,1", 2, 19200, "ModBus RTU-Port = COM2, 19200,o,8,1"},
        {"4", "4800", ",x,8,1", 4, 4800, "Port = COM4, 4800,x,8,1"},
        {"4", "4800", "", 4, 4800, "Port = COM4, 4800"},
        // Numbers the variables cannot hold count as not set.
        {"70000", "3000000000", ",e,8,1", 0, 0, "ModBus RTU-Port = COM0, 0,e,8,1"},
        {"2.5", "abc", ",e,8,1", 2, 0, "ModBus RTU-Port = COM2, 0,e,8,1"},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.panel);
        window.reset();
        state = AppState();
        WriteConfig(QByteArray("[RS485]\r\nCOM=") + c.com + "\r\nBAUD=" + c.baud + "\r\nFRAME=" + c.frame +
                    "\r\n");
        Start();
        EXPECT_EQ(state.ComPort, c.comPort);
        EXPECT_EQ(state.BaudRate, c.baudRate);
        EXPECT_EQ(state.FrameFormat, QString::fromLatin1(c.frame));
        EXPECT_EQ(Find<QLabel>("PortPanel")->text(), QString::fromUtf8(c.panel));
        // The frame comes from a file anyone can edit. With its default format a QLabel may take
        // such text for markup and show something other than what is stored.
        EXPECT_EQ(Find<QLabel>("PortPanel")->textFormat(), Qt::PlainText);
    }
}

// The blanks around the frame do not reach the text, so the comma follows 9600 directly, while the
// prefix remains the bare "Port". A negative number keeps its sign right after COM.
TEST(PortPanelTextTest, BlanksAroundTheFrameAndNegativeNumbers) {
    EXPECT_EQ(PortPanelText(-1, 9600, QStringLiteral(" ,n,8,1 ")), QStringLiteral("Port = COM-1, 9600,n,8,1"));
    EXPECT_EQ(PortPanelText(3, 9600, QStringLiteral(",e,7,1")), QStringLiteral("QVX-Port = COM3, 9600,e,7,1"));
}

// ---- menus and toolbar ------------------------------------------------------------------

QString NameOf(const QAction* a) {
    // The action of a submenu is named after its menu, as the action itself need not have a name.
    // Separators appear as "|" unless they were given a name, which keeps trenn1 recognisable in
    // the menu list.
    if (a->menu()) return a->menu()->objectName();
    return a->isSeparator() && a->objectName().isEmpty() ? QStringLiteral("|") : a->objectName();
}

QStringList Names(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* a : actions) out << NameOf(a);
    return out;
}

TEST_F(MainWindowTest, MenuTreeAndCaptions) {
    Start();
    EXPECT_EQ(Names(window->menuBar()->actions()),
              (QStringList{"mnuStart", "mnuEinstellungen", "mnuInfo"}));
    EXPECT_EQ(Names(Find<QMenu>("mnuStart")->actions()),
              (QStringList{"mnuDevice", "mnuDebug", "trenn1", "mnuBeenden"}));
    EXPECT_EQ(Names(Find<QMenu>("mnuDevice")->actions()), (QStringList{"mnuMonitor", "mnuParameter"}));
    EXPECT_EQ(Names(Find<QMenu>("mnuDebug")->actions()), (QStringList{"mnuMessReg", "mnuParaReg"}));
    EXPECT_EQ(Names(Find<QMenu>("mnuEinstellungen")->actions()),
              (QStringList{"mnuSchnittstelle", "mnuGeräteadresse", "mnuTerminal"}));
    EXPECT_TRUE(Find<QAction>("trenn1")->isSeparator());
    // Info sits in the menu bar without a menu below it, so choosing it there triggers the command
    // at once.
    EXPECT_EQ(Find<QAction>("mnuInfo")->menu(), nullptr);

    const std::pair<const char*, const char*> menus[] = {
        {"mnuStart", "Start"}, {"mnuDevice", "Geräte"}, {"mnuDebug", "Debug"}, {"mnuEinstellungen", "Einstellungen"}};
    for (const auto& [name, caption] : menus) EXPECT_EQ(Find<QMenu>(name)->title(), QString::fromUtf8(caption)) << name;
    const std::pair<const char*, const char*> items[] = {
        {"mnuMonitor", "Monitor"},           {"mnuParameter", "Parameter"},
        {"mnuMessReg", "Messwert-Register"}, {"mnuParaReg", "Parameter-Register"},
        {"mnuBeenden", "Beenden"},           {"mnuSchnittstelle", "Schnittstelle"},
        {"mnuGeräteadresse", "Geräteadresse"}, {"mnuTerminal", "Terminalfenster"},
        {"mnuInfo", "Info"}};
    for (const auto& [name, caption] : items) EXPECT_EQ(Find<QAction>(name)->text(), QString::fromUtf8(caption)) << name;
    EXPECT_TRUE(Find<QAction>("mnuTerminal")->isCheckable());
    EXPECT_TRUE(Find<QAction>("mnuTerminal")->isChecked());
}

TEST_F(MainWindowTest, ToolbarButtonsKeysAndTooltips) {
    Start();
    // Flattened into one list, so a single comparison covers order, separators, keys and tooltips.
    QStringList layout;
    for (const QAction* a : Find<QToolBar>("Toolbar1")->actions()) {
        layout << (a->isSeparator() ? QStringLiteral("|")
                                    : a->objectName() + QStringLiteral("=") + a->toolTip());
        if (!a->isSeparator()) {
            // The key is held twice, as the data and as the object name of the action. They must
            // agree, because the tests find a button by the name.
            EXPECT_EQ(a->data().toString(), a->objectName());
        }
    }
    EXPECT_EQ(layout, (QStringList{"DEV_MONITOR=Geräte - Monitor", "DEV_PARA=Geräte - Parameter", "|",
                                   "DEBUG_VALUE=Debug - Messwerte", "DEBUG_PARA=Debug - Parameter", "|",
                                   "INTERFACE=Schnittstelle", "DEV_ADR=Geräte - Adresse",
                                   "TERMINAL=Terminalfenster", "|", "INFO=Info", "MODBUS_EXIT=Beenden"}));
    for (const QAction* a : Find<QToolBar>("Toolbar1")->actions()) {
        if (a->isSeparator()) continue;
        EXPECT_EQ(a->isCheckable(), a->objectName() == QStringLiteral("TERMINAL")) << a->objectName().toStdString();
    }
    EXPECT_TRUE(ToolButton("TERMINAL")->isChecked());
}

// ---- gates ------------------------------------------------------------------------------

enum class Command { Monitor, Parameter, MessReg, ParaReg };

// One situation and one command. The fields from frame to type are copied into the state as they
// are, so combinations the dialogs would not produce can be tried as well.
struct GateCase {
    const char* what;
    const char* frame;
    qint16 com;
    quint8 address;
    const char* qvxPrefix;
    quint8 type;
    Command command;
    const char* notice;  // nullptr: the gate passes
    // The form name expected in lastOpened, or an empty text when the gate refuses.
    const char* opened;
};

// Written out, not taken from the program: a typo in its texts must fail here.
constexpr const char* kSetup = "Zuerst die Schnittstellenparameter und die Geräteadresse einstellen";
constexpr const char* kModbusOnly = "Diese Funktion steht nur für das ModBus RTU - Protokoll zur Verfügung";

// Modbus needs a port and DeviceAddress, QVX a port and QvxAddressPrefix; the address of the other
// protocol does not help. Under QVX the register commands are refused for the protocol before port
// or address matter, so even a line without a port gets kModbusOnly. Type 9 leads to the battery
// window for Monitor under Modbus only: with ",e,7,1", port 3 and ":;005" the same type opens
// frmMbMonitor.
const GateCase kGateCases[] = {
    {"rtu, nothing set", ",e,8,1", 0, 0, "", 0, Command::Monitor, kSetup, ""},
    {"rtu, nothing set", ",e,8,1", 0, 0, "", 0, Command::Parameter, kSetup, ""},
    {"rtu, nothing set", ",e,8,1", 0, 0, "", 0, Command::MessReg, kSetup, ""},
    {"rtu, nothing set", ",e,8,1", 0, 0, "", 0, Command::ParaReg, kSetup, ""},
    {"rtu, no address", ",n,8,1", 3, 0, ":;005", 1, Command::Monitor, kSetup, ""},
    {"rtu, no address", ",n,8,1", 3, 0, ":;005", 1, Command::Parameter, kSetup, ""},
    {"rtu, no address", ",n,8,1", 3, 0, ":;005", 1, Command::MessReg, kSetup, ""},
    {"rtu, no address", ",n,8,1", 3, 0, ":;005", 1, Command::ParaReg, kSetup, ""},
    {"rtu, no port", ",o,8,1", 0, 5, "", 1, Command::Monitor, kSetup, ""},
    {"rtu, no port", ",o,8,1", 0, 5, "", 1, Command::Parameter, kSetup, ""},
    {"rtu, no port", ",o,8,1", 0, 5, "", 1, Command::MessReg, kSetup, ""},
    {"rtu, no port", ",o,8,1", 0, 5, "", 1, Command::ParaReg, kSetup, ""},
    {"rtu, set", ",e,8,1", 3, 5, "", 1, Command::Monitor, nullptr, "frmMbMonitor"},
    {"rtu, set", ",e,8,1", 3, 5, "", 1, Command::Parameter, nullptr, "frmMbParameter"},
    {"rtu, set", ",e,8,1", 3, 5, "", 1, Command::MessReg, nullptr, "frmMessReg"},
    {"rtu, set", ",e,8,1", 3, 5, "", 1, Command::ParaReg, nullptr, "frmParaReg"},
    {"rtu, type 9", ",e,8,1", 3, 5, "", 9, Command::Monitor, nullptr, "frmBatMonitor"},
    {"rtu, type 9", ",e,8,1", 3, 5, "", 9, Command::Parameter, nullptr, "frmMbParameter"},
    {"rtu, no device detected", ",e,8,1", 3, 5, "", 0, Command::Monitor, nullptr, "frmMbMonitor"},
    {"unknown frame is rtu", ",x,8,1", 3, 5, "", 9, Command::Monitor, nullptr, "frmBatMonitor"},
    {"unknown frame is rtu", ",x,8,1", 3, 5, "", 9, Command::MessReg, nullptr, "frmMessReg"},
    {"empty frame is rtu", "", 3, 5, "", 1, Command::ParaReg, nullptr, "frmParaReg"},
    {"empty frame is rtu", "", 3, 0, "", 1, Command::ParaReg, kSetup, ""},
    {"qvx, no qvx address", ",e,7,1", 3, 5, "", 1, Command::Monitor, kSetup, ""},
    {"qvx, no qvx address", ",e,7,1", 3, 5, "", 1, Command::Parameter, kSetup, ""},
    {"qvx, no qvx address", ",e,7,1", 3, 5, "", 1, Command::MessReg, kModbusOnly, ""},
    {"qvx, no qvx address", ",e,7,1", 3, 5, "", 1, Command::ParaReg, kModbusOnly, ""},
    {"qvx, no port", ",e,7,1", 0, 5, ":;005", 1, Command::Monitor, kSetup, ""},
    {"qvx, no port", ",e,7,1", 0, 5, ":;005", 1, Command::Parameter, kSetup, ""},
    {"qvx, no port", ",e,7,1", 0, 5, ":;005", 1, Command::MessReg, kModbusOnly, ""},
    {"qvx, set, type 9", ",e,7,1", 3, 0, ":;005", 9, Command::Monitor, nullptr, "frmMbMonitor"},
    {"qvx, set, type 9", ",e,7,1", 3, 0, ":;005", 9, Command::Parameter, nullptr, "frmMbParameter"},
    {"qvx, set, type 9", ",e,7,1", 3, 5, ":;005", 9, Command::MessReg, kModbusOnly, ""},
    {"qvx, set, type 9", ",e,7,1", 3, 5, ":;005", 9, Command::ParaReg, kModbusOnly, ""},
};

TEST_F(MainWindowTest, GatesByMenuAndByToolbar) {
    Start();
    // Both arrays are indexed by the value of Command, so their order must follow the enum.
    const char* menuItems[] = {"mnuMonitor", "mnuParameter", "mnuMessReg", "mnuParaReg"};
    const char* toolbarKeys[] = {"DEV_MONITOR", "DEV_PARA", "DEBUG_VALUE", "DEBUG_PARA"};
    for (const GateCase& c : kGateCases) {
        for (bool byToolbar : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + " / " + menuItems[static_cast<int>(c.command)] +
                         (byToolbar ? " by toolbar" : " by menu"));
            state.FrameFormat = QString::fromLatin1(c.frame);
            state.ComPort = c.com;
            state.DeviceAddress = c.address;
            state.QvxAddressPrefix = QString::fromLatin1(c.qvxPrefix);
            state.DeviceTypeCode = c.type;
            // One window serves all cases, so the traces of the case before are cleared; otherwise
            // an old lastOpened could pass for a new result.
            window->lastOpened.clear();
            boxes.clear();
            port.openCount = 0;
            // A window that opens reads the device: the line leads to a simulated one of the
            // detected type.
            const bool qvx = QString::fromLatin1(c.frame) == QLatin1String(",e,7,1");
            // Type 0 stands for no device detected and is replaced by 1, so that there is still a
            // device to answer. Address 5 fits every case that passes its gate, given either as 5
            // or as ":;005".
            sim::Device device({.type = c.type ? c.type : 1, .address = 5,
                                .protocol = qvx ? sim::Protocol::Qvx : sim::Protocol::Modbus});
            // Captures the device by reference and must not outlive this round, hence the reset at
            // the end of the loop body. No reply from the simulator becomes an empty array.
            port.responder = [&device](const QByteArray& frame) {
                const std::optional<sim::Reply> reply = device.Receive(frame);
                return reply ? reply->bytes : QByteArray();
            };

            if (byToolbar) {
                ToolButton(toolbarKeys[static_cast<int>(c.command)])->click();
            } else {
                Find<QAction>(menuItems[static_cast<int>(c.command)])->trigger();
            }

            if (c.notice) {
                EXPECT_EQ(boxes.boxes(),
                          (QList<RecordedBox>{{QString::fromUtf8(c.notice), IconInformation, QStringLiteral("Hinweis")}}));
            } else {
                EXPECT_TRUE(boxes.boxes().isEmpty());
            }
            EXPECT_EQ(window->lastOpened, QString::fromLatin1(c.opened));
            // The window itself is open, the one the gate chose.
            QStringList open;
            // lastOpened is only a note of a name. The list of MDI windows shows that exactly this
            // one window exists, or none after a refusal.
            for (QMdiSubWindow* sub : window->mdiArea->subWindowList()) open << sub->widget()->objectName();
            EXPECT_EQ(open, c.notice ? QStringList() : QStringList{QString::fromLatin1(c.opened)});
            // Only the parameter window touches the port on opening: its first read.
            const bool read = c.command == Command::Parameter && c.notice == nullptr;
            EXPECT_EQ(port.openCount, read ? 1 : 0);
            EXPECT_FALSE(port.open);
            // The next case needs an empty area and an unlocked main window. Closing alone is not
            // enough: the deletions are deferred and no event loop runs here to perform them.
            window->mdiArea->closeAllSubWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            port.responder = nullptr;
        }
    }
}

// ---- terminal toggle --------------------------------------------------------------------

TEST_F(MainWindowTest, TerminalToggleKeepsMenuButtonAndWindowInStep) {
    Start();
    QAction* menu = Find<QAction>("mnuTerminal");
    QToolButton* button = ToolButton("TERMINAL");
    // Checks all three places at once, as a toggle that reached only two of them is the failure
    // looked for here.
    const auto expectAll = [&](bool shown) {
        EXPECT_EQ(menu->isChecked(), shown);
        EXPECT_EQ(button->isChecked(), shown);
        EXPECT_EQ(window->terminal().isVisible(), shown);
    };
    expectAll(true);
    menu->trigger();
    expectAll(false);
    menu->trigger();
    expectAll(true);
    button->click();
    expectAll(false);
    button->click();
    expectAll(true);

    // The terminal's own close box hides it the same way.
    QCloseEvent user;
    // A close() from code is not marked as spontaneous, a click on the close box is. The event
    // goes through notify() because sendEvent() would clear the mark again.
    QSpontaneKeyEvent::setSpontaneous(&user);
    QCoreApplication::instance()->notify(&window->terminal(), &user);
    expectAll(false);
    menu->trigger();
    expectAll(true);
}

// ---- docking ----------------------------------------------------------------------------

TEST_F(MainWindowTest, DockingFollowsAMoveOfTheMainWindow) {
    Start();
    frmModBusTerminal& terminal = window->terminal();
    const int tw = terminal.frameGeometry().width();

    window->Timer2_Timer();  // first tick: stored positions are 0, the main window is not
    EXPECT_EQ(terminal.pos(), QPoint(window->x() - tw, window->y()));
    EXPECT_EQ(terminal.frameGeometry().height(), window->frameGeometry().height());

    // Ticks are made by calling the handler, so the test need not wait for the 500 ms timer. The
    // terminal's right edge must meet the main window's left one, hence 500 - tw.
    window->move(500, 120);
    window->Timer2_Timer();
    EXPECT_EQ(terminal.pos(), QPoint(500 - tw, 120));
    EXPECT_EQ(window->LastMainLeft, 500);
    EXPECT_EQ(window->LastMainTop, 120);
    EXPECT_EQ(terminal.frameGeometry().height(), window->frameGeometry().height());
    EXPECT_EQ(terminal.frameGeometry().width(), tw);
    // The box ends 27 pixels above the lower edge of the terminal frame, which is 400 twips at 15
    // to the pixel, rounded. If the frame takes more than that, the inner height is the limit.
    const int expectedBox = std::min(terminal.height(), terminal.frameGeometry().height() - 27);
    EXPECT_EQ(terminal.RichTextBox1->height(), expectedBox);
    EXPECT_EQ(terminal.RichTextBox1->width(), terminal.width());

    // Moved by hand: stays until the main window moves again.
    terminal.move(30, 40);
    // The main window stands where the last tick recorded it, so no move is due and the place
    // chosen by hand is kept.
    window->Timer2_Timer();
    EXPECT_EQ(terminal.pos(), QPoint(30, 40));
    window->move(510, 120);
    window->Timer2_Timer();
    EXPECT_EQ(terminal.pos(), QPoint(510 - tw, 120));
}

TEST_F(MainWindowTest, AMaximisedMainWindowLeavesTheTerminalOnTheScreen) {
    Start();
    // This tick records the normal position, so the next one has a real change to follow.
    window->Timer2_Timer();
    // Where a window manager puts a maximised window: the whole available area (the offscreen
    // platform only resizes it).
    const QRect screen = window->screen()->availableGeometry();
    window->move(screen.topLeft());
    // resize() sets the inner size, so the frame's share is taken off first to make the outer size
    // fill the screen area.
    window->resize(screen.size() - (window->frameGeometry().size() - window->size()));
    window->Timer2_Timer();
    const QRect terminal = window->terminal().frameGeometry();
    // There is no room to the left of the main window. The terminal is held at the screen's edge
    // and lies over the main window instead of going to a negative x.
    EXPECT_EQ(terminal.topLeft(), screen.topLeft());
    EXPECT_EQ(terminal.height(), window->frameGeometry().height());
}

TEST_F(MainWindowTest, AHeightChangeOnlyResizesTheTerminal) {
    Start();
    frmModBusTerminal& terminal = window->terminal();
    window->Timer2_Timer();
    const QPoint placed = terminal.pos();
    const int oldHeight = terminal.frameGeometry().height();

    window->resize(window->width(), window->height() + 150);
    // Makes sure the platform really applied the new size, as the checks below would otherwise
    // pass without testing anything.
    ASSERT_NE(window->frameGeometry().height(), oldHeight);
    window->Timer2_Timer();
    EXPECT_EQ(terminal.pos(), placed);
    EXPECT_EQ(terminal.frameGeometry().height(), window->frameGeometry().height());
    EXPECT_EQ(terminal.RichTextBox1->height(),
              std::min(terminal.height(), terminal.frameGeometry().height() - 27));
}

// A skipped tick must not record the new position either. Were it recorded, the tick after
// restoring would see no move and leave the terminal behind.
TEST_F(MainWindowTest, DockingSkipsTheTickWhileAWindowIsMinimised) {
    Start();
    frmModBusTerminal& terminal = window->terminal();
    window->Timer2_Timer();
    const QRect before = terminal.frameGeometry();
    const int boxBefore = terminal.RichTextBox1->height();

    terminal.showMinimized();
    window->move(600, 200);
    window->resize(window->width(), window->height() + 100);
    window->Timer2_Timer();
    EXPECT_EQ(terminal.frameGeometry(), before);
    EXPECT_EQ(terminal.RichTextBox1->height(), boxBefore);

    terminal.showNormal();
    window->Timer2_Timer();  // catches up with the move
    EXPECT_EQ(terminal.pos(), QPoint(600 - terminal.frameGeometry().width(), 200));
}

TEST(TerminalDockTest, HeightsAndTheCasesThatCannotBeDocked) {
    struct Case {
        QRect main;
        int chrome;
        bool minimised;
        std::optional<int> textBox;  // nullopt: tick skipped
    };
    // With a height of 600 the box gets 600 - 27 = 573, but with a frame of 30 only 600 - 30 =
    // 570. A height of 27 leaves 0, which still docks; 26 would leave -1, so the tick is skipped,
    // as it is for a minimised window.
    const Case cases[] = {
        {QRect(300, 0, 800, 600), 0, false, 573},   // no frame: 400 twips below the box
        {QRect(300, 0, 800, 600), 30, false, 570},  // a frame taller than 400 twips: inner height
        {QRect(300, 0, 800, 27), 0, false, 0},
        {QRect(300, 0, 800, 26), 0, false, std::nullopt},
        {QRect(300, 0, 800, 20), 30, false, std::nullopt},
        {QRect(300, 0, 800, 600), 0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main.height());
        // The terminal is 320 wide and the main window starts at 300, so left is 300 - 320 = -20.
        // It stays negative because an empty screen rectangle means there is no screen to hold it
        // on.
        DockInput in{c.main, 320, c.chrome, 0, 0, c.minimised, QRect()};
        const auto dock = ComputeTerminalDock(in);
        // The optional in the case table stands for two things: whether there is a result at all,
        // and if so the height of the box.
        ASSERT_EQ(dock.has_value(), c.textBox.has_value());
        if (!dock) continue;
        EXPECT_EQ(dock->textBoxHeight, *c.textBox);
        EXPECT_EQ(dock->terminalHeight, c.main.height());
        EXPECT_TRUE(dock->move);
        EXPECT_EQ(dock->left, -20);
        EXPECT_EQ(dock->top, 0);
    }
}

TEST(TerminalDockTest, TheTerminalStaysOnTheScreen) {
    struct Case {
        const char* name;
        QRect main;
        QRect screen;
        QPoint terminal;
    };
    // The wanted place is the main window's left minus 320, then held inside its screen. From 1300
    // that is 980, which lies on the first screen, so the second screen's edge at 1280 applies.
    // From 600 it is 280 and fits, and only the top is raised from -30 to 0.
    const Case cases[] = {
        {"room left of the main window", QRect(320, 0, 800, 600), QRect(0, 0, 1280, 1024), {0, 0}},
        {"maximised", QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024), {0, 0}},
        {"part of the room", QRect(100, 40, 800, 600), QRect(0, 0, 1280, 1024), {0, 40}},
        {"second screen", QRect(1300, 0, 800, 600), QRect(1280, 0, 1920, 1080), {1280, 0}},
        {"above the screen", QRect(600, -30, 800, 600), QRect(0, 0, 1280, 1024), {280, 0}},
        {"screen not known", QRect(0, 0, 1280, 1024), QRect(), {-320, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded position of -1, -1 differs from every main window in the table, so each
        // case counts as moved and yields a position.
        DockInput in{c.main, 320, 0, -1, -1, false, c.screen};
        const auto dock = ComputeTerminalDock(in);
        ASSERT_TRUE(dock);
        EXPECT_TRUE(dock->move);
        EXPECT_EQ(QPoint(dock->left, dock->top), c.terminal);
    }
}

TEST(TerminalDockTest, AMoveOfLeftOrTopOrBothMovesTheTerminal) {
    struct Case {
        const char* name;
        int lastLeft;
        int lastTop;
        bool move;
    };
    // The main window is at 300, 50 throughout. A difference of a single pixel in one coordinate
    // is enough, and the other need not change.
    const Case cases[] = {
        {"not moved", 300, 50, false},
        {"left only", 299, 50, true},
        {"top only", 300, 49, true},
        {"both", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dock = ComputeTerminalDock({QRect(300, 50, 800, 600), 320, 0, c.lastLeft, c.lastTop, false, QRect()});
        ASSERT_TRUE(dock);
        EXPECT_EQ(dock->move, c.move);
        EXPECT_EQ(dock->terminalHeight, 600);  // the height follows on every tick
        // Without a move the position is not used, so only the height is checked in that case.
        if (c.move) {
            EXPECT_EQ(dock->left, -20);
            EXPECT_EQ(dock->top, 50);
        }
    }
}

// ---- unknown keys, dialogs and the lock -------------------------------------------------

TEST_F(MainWindowTest, AToolbarKeyOutsideTheTableDoesNothing) {
    Start();
    // With these settings the Modbus gates would pass, so a key matched by mistake would open a
    // window and show up. The port is opened for the same reason: ending the program by its key
    // would close it.
    state.FrameFormat = QStringLiteral(",e,8,1");
    state.ComPort = 3;
    state.DeviceAddress = 5;
    port.open = true;
    // Each key is near a real one or empty. The match has to be exact, with no allowance for case,
    // a trailing blank or a longer name.
    for (const char* key : {"", "UNKNOWN", "dev_monitor", "TERMINAL ", "MODBUS_EXIT2"}) {
        SCOPED_TRACE(key);
        window->Toolbar1_ButtonClick(QString::fromLatin1(key));
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_TRUE(window->lastOpened.isEmpty());
        EXPECT_TRUE(window->mdiArea->subWindowList().isEmpty());
        EXPECT_TRUE(window->terminal().isVisible());
        EXPECT_TRUE(Find<QAction>("mnuTerminal")->isChecked());
        EXPECT_TRUE(port.open);
        EXPECT_TRUE(window->isVisible());
    }
}

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST_F(MainWindowTest, DialogsLockTheMainWindowWhileOpen) {
    Start();
    // The working windows' gate: a Modbus device found on a port.
    const auto detected = [&] {
        // Only the register windows have a gate before them; the settings and info windows open
        // without any of this. The values stay set for the cases that follow.
        state.FrameFormat = QStringLiteral(",e,8,1");
        state.ComPort = 3;
        state.DeviceAddress = 5;
    };
    struct Case {
        const char* how;
        std::function<void()> open;
        const char* form;
    };
    const Case cases[] = {
        {"mnuSchnittstelle", [&] { Find<QAction>("mnuSchnittstelle")->trigger(); }, "ModBusLink"},
        {"mnuGeräteadresse", [&] { Find<QAction>("mnuGeräteadresse")->trigger(); }, "frmGeräteadresse"},
        {"mnuInfo", [&] { Find<QAction>("mnuInfo")->trigger(); }, "frmAbout"},
        {"INTERFACE", [&] { ToolButton("INTERFACE")->click(); }, "ModBusLink"},
        {"DEV_ADR", [&] { ToolButton("DEV_ADR")->click(); }, "frmGeräteadresse"},
        {"INFO", [&] { ToolButton("INFO")->click(); }, "frmAbout"},
        {"mnuParaReg", [&] { detected(); Find<QAction>("mnuParaReg")->trigger(); }, "frmParaReg"},
        {"DEBUG_PARA", [&] { detected(); ToolButton("DEBUG_PARA")->click(); }, "frmParaReg"},
        {"mnuMessReg", [&] { detected(); Find<QAction>("mnuMessReg")->trigger(); }, "frmMessReg"},
        {"DEBUG_VALUE", [&] { detected(); ToolButton("DEBUG_VALUE")->click(); }, "frmMessReg"},
    };
    // isHidden() tells whether the toolbar itself was hidden, whatever the state of its parents.
    // For the menus the action in the menu bar is checked, as that is what makes the whole menu
    // unreachable.
    const auto expectLocked = [&](bool locked) {
        EXPECT_EQ(Find<QToolBar>("Toolbar1")->isHidden(), locked);
        EXPECT_EQ(Find<QMenu>("mnuStart")->menuAction()->isEnabled(), !locked);
        EXPECT_EQ(Find<QMenu>("mnuEinstellungen")->menuAction()->isEnabled(), !locked);
        EXPECT_EQ(Find<QAction>("mnuInfo")->isEnabled(), !locked);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Also proves that the case before gave the lock back completely.
        expectLocked(false);
        c.open();
        ASSERT_EQ(window->mdiArea->subWindowList().size(), 1);
        QMdiSubWindow* sub = window->mdiArea->subWindowList().front();
        EXPECT_EQ(sub->widget()->objectName(), QString::fromUtf8(c.form));
        expectLocked(true);
        // A second open of a loaded window does nothing.
        window->Toolbar1_ButtonClick(QString::fromLatin1(c.how));
        c.open();
        EXPECT_EQ(window->mdiArea->subWindowList().size(), 1);
        // The lock must end with the window itself, so it is checked after the close and the
        // deferred delete, without any call to unlock from the test.
        sub->close();
        FlushDeletes();
        EXPECT_TRUE(window->mdiArea->subWindowList().isEmpty());
        expectLocked(false);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(MainWindowTest, LockAndUnlockThroughTheInterface) {
    Start();
    // Uses the interface through which child windows reach the main window, so what is checked is
    // what they can rely on.
    MainWindowAccess& access = *window;
    access.LockMainWindow();
    EXPECT_TRUE(window->Toolbar1->isHidden());
    EXPECT_FALSE(window->mnuStart->menuAction()->isEnabled());
    EXPECT_FALSE(window->mnuEinstellungen->menuAction()->isEnabled());
    EXPECT_FALSE(window->mnuInfo->isEnabled());
    // The terminal toggle is not part of the lock; the close box of the main window neither.
    EXPECT_TRUE(window->terminal().isVisible());
    access.UnlockMainWindow();
    EXPECT_FALSE(window->Toolbar1->isHidden());
    EXPECT_TRUE(window->mnuStart->menuAction()->isEnabled());
    EXPECT_TRUE(window->mnuEinstellungen->menuAction()->isEnabled());
    EXPECT_TRUE(window->mnuInfo->isEnabled());

    access.SetAddressPanel(QStringLiteral("Adresse = 5"));
    EXPECT_EQ(Find<QLabel>("AddressPanel")->text(), QStringLiteral("Adresse = 5"));
    EXPECT_EQ(access.AddressPanel(), QStringLiteral("Adresse = 5"));
    // Text that looks like markup has to come back, and be shown, character for character.
    access.SetPortPanel(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(access.PortPanel(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(Find<QLabel>("AddressPanel")->textFormat(), Qt::PlainText);
    access.SetCaption(QStringLiteral("Monitor"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Monitor"));
    EXPECT_EQ(access.Caption(), QStringLiteral("Monitor"));
}

TEST_F(MainWindowTest, TheCaptionShowsADeviceTextAsItIs) {
    // Qt reads "[*]" in a window title as the modified-marker placeholder; a device identity
    // holding it must still reach the title bar unchanged.
    Start();
    MainWindowAccess& access = *window;
    const QString caption = QStringLiteral("Modbus RTU - Monitor   V2.2.2            Dor[*]van[*][*]");
    access.SetCaption(caption);
    // The native window exists only because Start() has shown the form. Its title is what goes to
    // the title bar, after Qt has dealt with the placeholder, so it is checked as well as
    // Caption().
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->title(), caption);
    EXPECT_EQ(access.Caption(), caption);
}

// ---- the link on the main window ---------------------------------------------------------

TEST_F(MainWindowTest, TheLinkLogsIntoTheTerminalAndUsesTheWindowTimers) {
    Start();
    // The link is called directly here, without a form that would open the port first, so the test
    // opens it.
    port.SetPortOpen(true);
    port.replies.append(QByteArray::fromHex("01030200057847"));
    // Asks device 1 for one holding register from address 0. The reply carries function 03, two
    // data bytes with the value 0005 and the checksum, and the link hands back the whole frame.
    EXPECT_EQ(MbLinkReadHoldingRegisters(window->link(), 1, 0, 1), QByteArray::fromHex("01030200057847"));
    QPlainTextEdit* box = window->terminal().RichTextBox1;
    // Request and reply are logged as hex, each on its own line and in this order; the colours
    // tell them apart, black for what was sent and red for what came back.
    EXPECT_EQ(box->toPlainText(), QStringLiteral("010300000001840A\n01030200057847\n"));
    const QTextBlock request = box->document()->firstBlock();
    EXPECT_EQ(request.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(request.next().begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));

    MbLinkWait(window->link(), 5);
    // The wait returns only once the flag is set, and it must not leave the timer running behind
    // it.
    EXPECT_TRUE(state.DelayElapsed);
    EXPECT_FALSE(window->Timer1.isActive());
}

// ---- program end ------------------------------------------------------------------------

// A child window that reports its unload on stderr (the death test's only channel back).
class UnloadProbe : public ChildForm {
public:
    static constexpr const char* FormName = "frmUnloadProbe";
    explicit UnloadProbe(AppContext& ctx) : ChildForm(ctx) {}
    // Takes the lock as a real dialog does, so that a toolbar still hidden at the end would show
    // that Form_Unload was not run.
    void Form_Load() override { ctx_.main.LockMainWindow(); }
    void Form_Unload() override {
        ctx_.main.UnlockMainWindow();
        std::fprintf(stderr, "probe unloaded\n");
    }
};

// Reports the state of things when the terminal is hidden at the end.
class HideProbe : public QObject {
public:
    // Holds references, because the values that matter are those at the moment of hiding and not
    // those at installation.
    HideProbe(frmModBus& window, FakeSerialPort& port) : window_(window), port_(port) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            std::fprintf(stderr, "terminal hidden: port open %d, toolbar hidden %d\n", port_.open ? 1 : 0,
                         window_.Toolbar1->isHidden() ? 1 : 0);
        }
        // The event is only watched; returning true would keep it from the terminal and change the
        // behaviour under test.
        return false;
    }

private:
    frmModBus& window_;
    FakeSerialPort& port_;
};

using MainWindowDeathTest = MainWindowTest;

// The suite name is an alias of the same fixture. GoogleTest runs suites ending in DeathTest
// before the others, which keeps the child processes apart from what other tests leave behind.
TEST_F(MainWindowDeathTest, BeendenClosesThePortAndRunsTheUnloadHandlers) {
    const std::pair<const char*, std::function<void(frmModBus&)>> ways[] = {
        {"menu", [](frmModBus& w) { w.mnuBeenden->trigger(); }},
        {"toolbar key", [](frmModBus& w) { w.Toolbar1_ButtonClick(QStringLiteral("MODBUS_EXIT")); }},
    };
    for (const auto& [how, end] : ways) {
        SCOPED_TRACE(how);
        // The statement runs in a child process, so the window started in it and the exit do not
        // touch this one. If the end command returned, "still running" would be printed and the
        // missing exit would fail the test. The pattern also fixes the order: first the probe
        // unloads and gives back the lock, then the terminal is hidden with the port already
        // closed.
        EXPECT_EXIT(
            {
                Start();
                HideProbe probe(*window, port);
                window->terminal().installEventFilter(&probe);
                port.SetPortOpen(true);
                OpenChildForm<UnloadProbe>(window->context());
                // The lock hides the toolbar, so the toolbar path is driven by its key.
                end(*window);
                std::fprintf(stderr, "still running\n");
            },
            ::testing::ExitedWithCode(0),
            "probe unloaded\n(.|\n)*terminal hidden: port open 0, toolbar hidden 0\n");
    }
}

TEST_F(MainWindowDeathTest, TheCloseBoxEndsTheProgramWithoutClosingThePort) {
    // Differs from the menu command in one value: the port is still open when the terminal is
    // hidden. The child window is unloaded here too, and the process again ends with code 0.
    EXPECT_EXIT(
        {
            Start();
            HideProbe probe(*window, port);
            window->terminal().installEventFilter(&probe);
            port.SetPortOpen(true);
            OpenChildForm<UnloadProbe>(window->context());
            window->close();
            std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(0), "probe unloaded\n(.|\n)*terminal hidden: port open 1, toolbar hidden 0\n");
}

}  // namespace
}  // namespace varnex
