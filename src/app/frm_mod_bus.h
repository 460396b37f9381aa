#pragma once

#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <optional>

#include "forms/app_context.h"
#include "app/frm_mod_bus_terminal.h"
#include "common/main_window_access.h"
#include "link/link_context.h"
#include "platform/link_clock.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;

namespace varnex {

struct AppState;
class SerialPort;

// Where the terminal window goes on a docking tick. Sizes in pixels, frame sizes included.
struct TerminalDock {
    int terminalHeight = 0;  // outer height of the terminal window
    int textBoxHeight = 0;
    bool move = false;       // the main window has moved since the last tick
    int left = 0;
    int top = 0;
};

struct DockInput {
    QRect mainFrame;          // outer geometry of the main window
    int terminalFrameWidth = 0;
    int terminalChrome = 0;   // outer minus inner height of the terminal window
    int lastMainLeft = 0;
    int lastMainTop = 0;
    bool minimised = false;   // either window minimised
    QRect screen;             // available area of the main window's screen; empty: unknown
};

// The docking rule: the terminal as high as the main window, its text box 400 twips lower
// (never reaching below the window's inner area), and glued to the main window's left edge
// once the main window has moved, but never pushed off the screen (a maximised main window
// leaves no room left of it; the terminal then stands at the screen's left edge). Nothing when
// the terminal cannot take the height.
std::optional<TerminalDock> ComputeTerminalDock(const DockInput& in);

// The main window's inner size at which a child window of size `child` fits its MDI area:
// `area` is the area's size, scroll bars left out, at the present inner size `current`, and
// `frame` the window's outer geometry. As far as the room right of and below the window on
// `screen` allows (empty: unknown); never smaller than now.
QSize ChildFitSize(QSize current, QSize area, QSize child, const QRect& frame, const QRect& screen);

// "ModBus RTU-Port = COM3, 9600,e,8,1": the status-bar text of the port settings.
QString PortPanelText(qint16 comPort, qint32 baudRate, const QString& frameFormat);

inline constexpr const char* NoticeTitle = "Hinweis";
inline constexpr const char* SetupFirstNotice =
    "Zuerst die Schnittstellenparameter und die Geräteadresse einstellen";
inline constexpr const char* ModbusOnlyNotice =
    "Diese Funktion steht nur für das ModBus RTU - Protokoll zur Verfügung";

// The main window: menus, toolbar, status bar, the three timers, the MDI area the dialogs and
// working windows open in, and the terminal window beside it. The start-up runs on
// construction.
class frmModBus : public QMainWindow, public MainWindowAccess {
public:
    frmModBus(AppState& state, SerialPort& port);
    ~frmModBus() override;

    // Handlers.
    void MDIForm_Load();
    void MDIForm_Unload();
    void mnuMonitor_Click();
    void mnuParameter_Click();
    void mnuMessReg_Click();
    void mnuParaReg_Click();
    void mnuBeenden_Click();
    void mnuSchnittstelle_Click();
    void mnuGeräteadresse_Click();
    void mnuTerminal_Click();
    void mnuInfo_Click();
    void Toolbar1_ButtonClick(const QString& key);
    void Timer1_Timer();   // sets DelayElapsed
    void TimeOut_Timer();  // sets TimeoutElapsed
    void Timer2_Timer();

    // MainWindowAccess.
    void LockMainWindow() override;
    void UnlockMainWindow() override;
    void SetPortPanel(const QString& text) override;
    QString PortPanel() const override;
    void SetAddressPanel(const QString& text) override;
    QString AddressPanel() const override;
    void SetCaption(const QString& text) override;
    QString Caption() const override;

    AppContext& context() { return ctx_; }
    LinkContext& link() { return link_; }
    frmModBusTerminal& terminal() { return *terminal_; }

    // The working window a passed gate opened last ("frmMbMonitor", "frmBatMonitor",
    // "frmMbParameter", "frmMessReg", "frmParaReg"); empty before any.
    QString lastOpened;

    // Position of the main window seen by the last docking tick.
    int LastMainLeft = 0;
    int LastMainTop = 0;

    QMdiArea* mdiArea = nullptr;
    QMenu* mnuStart = nullptr;
    QMenu* mnuDevice = nullptr;
    QAction* mnuMonitor = nullptr;
    QAction* mnuParameter = nullptr;
    QMenu* mnuDebug = nullptr;
    QAction* mnuMessReg = nullptr;
    QAction* mnuParaReg = nullptr;
    QAction* trenn1 = nullptr;
    QAction* mnuBeenden = nullptr;
    QMenu* mnuEinstellungen = nullptr;
    QAction* mnuSchnittstelle = nullptr;
    QAction* mnuGeräteadresse = nullptr;
    QAction* mnuTerminal = nullptr;
    QAction* mnuInfo = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QLabel* PortPanelLabel = nullptr;     // objectName "PortPanel"
    QLabel* AddressPanelLabel = nullptr;  // objectName "AddressPanel"

    // The link's two timers run on the serial port's clock.
    LinkTimer Timer1;
    LinkTimer TimeOut;
    QTimer Timer2;

protected:
    void closeEvent(QCloseEvent* event) override;
    // No toolbar pop-up: it could bring back the toolbar while a child window holds the lock.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void BuildMenus();
    void BuildToolbar();
    void BuildStatusBar();
    bool DeviceGatePassed() const;
    void ShowNotice(const char* text);

    // Opens a working window behind a passed gate, seen whole, and notes it in lastOpened.
    template <typename T>
    void OpenWorkingWindow();
    // The register windows' gate: Modbus only, port and address set.
    template <typename T>
    void OpenRegisterWindow();
    // Opens a dialog or working window, seen whole.
    template <typename T>
    void OpenWhole();
    // Makes room in the main window for a child window larger than its area and puts the
    // child where it is seen whole; the window gets its size back when the child closes.
    void ShowWholeChild(QMdiSubWindow* sub);

    AppState& state_;
    std::unique_ptr<frmModBusTerminal> terminal_;
    LinkContext link_;
    AppContext ctx_;
    QAction* toolbarTerminal_ = nullptr;
    QString caption_;  // as set, before the title's placeholder escaping
    bool closing_ = false;
};

}  // namespace varnex
