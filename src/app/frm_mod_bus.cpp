/*
 * Runs the main window: it builds menus, toolbar and status bar, loads the stored port settings,
 * and opens the child windows in its MDI area. Toolbar clicks are routed by key into the menu
 * handlers, so the checks on port and device address in the shared state sit in one place. Timer1
 * and TimeOut only raise flags in that state, while Timer2 keeps the separate terminal window
 * docked to the left of this one. The sizes and positions come from free functions that work on
 * plain values and touch no window. Child windows disable and re-enable the menus through
 * LockMainWindow and UnlockMainWindow.
 */
#include "app/frm_mod_bus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QLayout>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

#include "common/app_state.h"
#include "forms/child_form.h"
#include "forms/window_fit.h"
#include "app/frm_about.h"
#include "app/frm_geraeteadresse.h"
#include "app/mod_bus_link.h"
#include "app/program_icon.h"
#include "common/conversions.h"
#include "common/device_types.h"
#include "common/version.h"
#include "config/ini.h"
#include "link/modbus_link.h"
#include "monitor/frm_bat_monitor.h"
#include "monitor/frm_mb_monitor.h"
#include "monitor/frm_mess_reg.h"
#include "parameters/frm_mb_parameter.h"
#include "parameters/frm_para_reg.h"
#include "platform/events.h"
#include "platform/msgbox.h"
#include "platform/serial_port.h"

namespace varnex {

namespace {

// Takes off one blank at most, so a number joins directly onto "COM" whether or not its text
// starts with a blank.
QString WithoutLeadingBlank(const QString& text) {
    return text.startsWith(QLatin1Char(' ')) ? text.mid(1) : text;
}

constexpr const char* SectionRs485 = "RS485";
constexpr const char* SectionBattery = "BATTERIE_PARA";

}  // namespace

// Works out the terminal's height and, when the main window has moved, its position. An empty
// result tells the caller to leave the terminal as it is.
std::optional<TerminalDock> ComputeTerminalDock(const DockInput& in) {
    if (in.minimised) return std::nullopt;
    const int terminalHeight = in.mainFrame.height();
    const int innerHeight = terminalHeight - in.terminalChrome;
    const int textBoxHeight = std::min(innerHeight, terminalHeight - frmModBusTerminal::TextBoxBottomGap);
    // A very low main window would give negative heights, which must not reach resize; such a pass
    // is skipped.
    if (innerHeight < 0 || textBoxHeight < 0) return std::nullopt;

    TerminalDock dock;
    dock.terminalHeight = terminalHeight;
    dock.textBoxHeight = textBoxHeight;
    // The position is set only when the main window's corner differs from the remembered one, so a
    // terminal the user has dragged elsewhere stays there until the main window moves again.
    if (in.mainFrame.left() != in.lastMainLeft || in.mainFrame.top() != in.lastMainTop) {
        dock.move = true;
        dock.left = in.mainFrame.left() - in.terminalFrameWidth;
        dock.top = in.mainFrame.top();
        if (!in.screen.isEmpty()) {
            // right() is the last pixel inside the rectangle, hence the + 1: on a screen from 0 to
            // 1919 a terminal 400 wide may start at 1520 at most. The inner max keeps the upper
            // bound from falling below the lower one, which std::clamp does not allow, when the
            // terminal is wider than the screen.
            dock.left = std::clamp(dock.left, in.screen.left(),
                                   std::max(in.screen.left(), in.screen.right() + 1 - in.terminalFrameWidth));
            dock.top = std::clamp(dock.top, in.screen.top(), std::max(in.screen.top(), in.screen.bottom()));
        }
    }
    return dock;
}

// Returns the size the main window needs to show a child whole, growing each direction only by
// what the area lacks. With a window of 800x600, an area of 780x500 and a child of 900x400, the
// shortfall is 120 by -100, the negative part counts as 0, and the result is 920x600.
QSize ChildFitSize(QSize current, QSize area, QSize child, const QRect& frame, const QRect& screen) {
    QSize wanted = current + (child - area).expandedTo(QSize(0, 0));
    if (!screen.isEmpty()) {
        const QSize chrome = frame.size() - current;
        const QSize room(screen.right() + 1 - frame.left(), screen.bottom() + 1 - frame.top());
        // The room runs from the window's present top left corner to the screen's edge, and the
        // frame's borders come off it. A frame 16 wider than its contents, placed at 1100 on a
        // screen 1920 wide, leaves 820 - 16 = 804.
        wanted = wanted.boundedTo(room - chrome);
    }
    // Comes after the screen limit on purpose: a window already reaching beyond the screen has
    // less room than its own size and would otherwise be shrunk.
    return wanted.expandedTo(current);
}

// The frame format decides which protocol is named. It brings its own leading comma, so port 3 at
// 9600 with ",e,7,1" reads "QVX-Port = COM3, 9600,e,7,1"; an empty format on port 0 gives "Port =
// COM0, 0".
QString PortPanelText(qint16 comPort, qint32 baudRate, const QString& frameFormat) {
    QString prefix;
    if (frameFormat == QLatin1String(",e,7,1")) {
        prefix = QStringLiteral("QVX-Port = COM");
    } else if (frameFormat == QLatin1String(",n,8,1") || frameFormat == QLatin1String(",e,8,1") ||
               frameFormat == QLatin1String(",o,8,1")) {
        prefix = QStringLiteral("ModBus RTU-Port = COM");
    } else {
        prefix = QStringLiteral("Port = COM");
    }
    return prefix + WithoutLeadingBlank(NumberToText(comPort)) + QStringLiteral(", ") +
           WithoutLeadingBlank(NumberToText(static_cast<qint64>(baudRate))) + frameFormat.trimmed();
}

frmModBus::frmModBus(AppState& state, SerialPort& port)
    : Timer1(port.Clock()),
      TimeOut(port.Clock()),
      state_(state),
      terminal_(std::make_unique<frmModBusTerminal>()),
      link_{state, port, *terminal_, Timer1, TimeOut},
      ctx_{state, link_, *this, nullptr} {
    // The initialisers above run in the order the class declares the members. The terminal is
    // dereferenced for link_, so it has to be declared before it.
    setObjectName(QStringLiteral("frmModBus"));
    // Every window of the program shows its icon: this one, its child windows, the terminal,
    // message boxes and file dialogs.
    QApplication::setWindowIcon(ProgramIcon());
    Timer2.setObjectName(QStringLiteral("Timer2"));
    // These two timers were built on the port's clock, unlike Timer2, which is an ordinary QTimer.
    Timer1.setHandler([this] { Timer1_Timer(); });
    TimeOut.setHandler([this] { TimeOut_Timer(); });
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // A child larger than the screen leaves room for can be scrolled to.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);
    // The context was built with a null area because the area did not exist yet; this has to be
    // set before a child window is opened through it.
    ctx_.mdiArea = mdiArea;

    BuildMenus();
    BuildToolbar();
    BuildStatusBar();
    resize(800, 600);

    // Closing the terminal by its own means goes through the menu handler, so window, check mark
    // and toolbar button stay in step. The handler toggles, so without the test an already cleared
    // mark would bring the terminal back.
    terminal_->onUserClose = [this] {
        if (mnuTerminal->isChecked()) mnuTerminal_Click();
    };

    // Has to come last: loading writes to the status labels, the terminal's menu entry and its
    // toolbar button, which the build steps above create.
    MDIForm_Load();
}

frmModBus::~frmModBus() {
    // The handlers that ShowWholeChild ties to a child's destruction look at this flag and leave
    // the window's size alone during teardown.
    closing_ = true;
    Timer2.stop();
    // Child windows refer to the context and the link; they go while both still exist.
    delete takeCentralWidget();
    // The area was the central widget just deleted, so both pointers to it would dangle.
    ctx_.mdiArea = nullptr;
    mdiArea = nullptr;
}

// "Start" and "Einstellungen" are menus and can be disabled as a whole through their menu actions.
// "Info" is an action directly on the bar, which is why the lock treats it separately.
void frmModBus::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    mnuStart = bar->addMenu(QStringLiteral("Start"));
    mnuStart->setObjectName(QStringLiteral("mnuStart"));
    mnuDevice = mnuStart->addMenu(QStringLiteral("Geräte"));
    mnuDevice->setObjectName(QStringLiteral("mnuDevice"));
    mnuMonitor = mnuDevice->addAction(QStringLiteral("Monitor"), this, [this] { mnuMonitor_Click(); });
    mnuMonitor->setObjectName(QStringLiteral("mnuMonitor"));
    mnuParameter =
        mnuDevice->addAction(QStringLiteral("Parameter"), this, [this] { mnuParameter_Click(); });
    mnuParameter->setObjectName(QStringLiteral("mnuParameter"));
    mnuDebug = mnuStart->addMenu(QStringLiteral("Debug"));
    mnuDebug->setObjectName(QStringLiteral("mnuDebug"));
    mnuMessReg =
        mnuDebug->addAction(QStringLiteral("Messwert-Register"), this, [this] { mnuMessReg_Click(); });
    mnuMessReg->setObjectName(QStringLiteral("mnuMessReg"));
    mnuParaReg =
        mnuDebug->addAction(QStringLiteral("Parameter-Register"), this, [this] { mnuParaReg_Click(); });
    mnuParaReg->setObjectName(QStringLiteral("mnuParaReg"));
    trenn1 = mnuStart->addSeparator();
    trenn1->setObjectName(QStringLiteral("trenn1"));
    mnuBeenden = mnuStart->addAction(QStringLiteral("Beenden"), this, [this] { mnuBeenden_Click(); });
    mnuBeenden->setObjectName(QStringLiteral("mnuBeenden"));

    mnuEinstellungen = bar->addMenu(QStringLiteral("Einstellungen"));
    mnuEinstellungen->setObjectName(QStringLiteral("mnuEinstellungen"));
    mnuSchnittstelle = mnuEinstellungen->addAction(QStringLiteral("Schnittstelle"), this,
                                                   [this] { mnuSchnittstelle_Click(); });
    mnuSchnittstelle->setObjectName(QStringLiteral("mnuSchnittstelle"));
    mnuGeräteadresse = mnuEinstellungen->addAction(QStringLiteral("Geräteadresse"), this,
                                                   [this] { mnuGeräteadresse_Click(); });
    mnuGeräteadresse->setObjectName(QStringLiteral("mnuGeräteadresse"));
    mnuTerminal = mnuEinstellungen->addAction(QStringLiteral("Terminalfenster"));
    mnuTerminal->setObjectName(QStringLiteral("mnuTerminal"));
    mnuTerminal->setCheckable(true);
    mnuTerminal->setChecked(true);
    // Connected to triggered, not toggled: setChecked emits only the latter, so the handler can
    // set the mark without calling itself again.
    connect(mnuTerminal, &QAction::triggered, this, [this] {
        // Qt flips the check mark before it reports the click; the handler decides on the mark
        // as it was when the user clicked.
        mnuTerminal->setChecked(!mnuTerminal->isChecked());
        mnuTerminal_Click();
    });

    mnuInfo = bar->addAction(QStringLiteral("Info"));
    mnuInfo->setObjectName(QStringLiteral("mnuInfo"));
    connect(mnuInfo, &QAction::triggered, this, [this] { mnuInfo_Click(); });
}

void frmModBus::BuildToolbar() {
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);

    struct Button {
        const char* key;
        const char* tooltip;
        QStyle::StandardPixmap icon;
    };
    // The key serves as object name, as data and as the argument of the click handler. It must
    // match a branch in Toolbar1_ButtonClick, where an unknown key does nothing.
    const auto add = [this](const Button& b) {
        QAction* action = Toolbar1->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.tooltip));
        const QString key = QString::fromLatin1(b.key);
        action->setObjectName(key);
        action->setData(key);
        action->setToolTip(QString::fromUtf8(b.tooltip));
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        return action;
    };
    add({"DEV_MONITOR", "Geräte - Monitor", QStyle::SP_ComputerIcon});
    add({"DEV_PARA", "Geräte - Parameter", QStyle::SP_FileDialogDetailedView});
    Toolbar1->addSeparator();
    add({"DEBUG_VALUE", "Debug - Messwerte", QStyle::SP_FileDialogContentsView});
    add({"DEBUG_PARA", "Debug - Parameter", QStyle::SP_FileDialogListView});
    Toolbar1->addSeparator();
    add({"INTERFACE", "Schnittstelle", QStyle::SP_DriveNetIcon});
    add({"DEV_ADR", "Geräte - Adresse", QStyle::SP_DirHomeIcon});
    toolbarTerminal_ = add({"TERMINAL", "Terminalfenster", QStyle::SP_DesktopIcon});
    // Qt flips this button itself on a click. That does no harm, because mnuTerminal_Click ends by
    // setting it from the menu's check mark.
    toolbarTerminal_->setCheckable(true);
    toolbarTerminal_->setChecked(true);
    Toolbar1->addSeparator();
    add({"INFO", "Info", QStyle::SP_MessageBoxInformation});
    add({"MODBUS_EXIT", "Beenden", QStyle::SP_DialogCloseButton});
}

void frmModBus::BuildStatusBar() {
    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(sbStatusBar);
    PortPanelLabel = new QLabel(sbStatusBar);
    PortPanelLabel->setObjectName(QStringLiteral("PortPanel"));
    PortPanelLabel->setTextFormat(Qt::PlainText);
    AddressPanelLabel = new QLabel(sbStatusBar);
    AddressPanelLabel->setObjectName(QStringLiteral("AddressPanel"));
    AddressPanelLabel->setTextFormat(Qt::PlainText);
    sbStatusBar->addWidget(PortPanelLabel, 1);
    sbStatusBar->addWidget(AddressPanelLabel, 1);
}

// The order counts: the path of the configuration file must be set before the first read or write,
// and the settings must be read before the port panel shows them.
void frmModBus::MDIForm_Load() {
    // 1, 2: the terminal at the top left of the screen, the main window right of it.
    terminal_->Form_Load();
    // A native window knows its frame, where the platform tells it before the window shows.
    terminal_->winId();
    // The frame's width, borders included, so the main window starts exactly where the terminal
    // ends.
    const int terminalWidth = terminal_->frameGeometry().width();
    move(terminalWidth, 0);

    // 3: the configuration file.
    state_.IniFilePath = IniFilePathFor(IniGetCommonAppDataPath());

    // 4: first start.
    const QString rs485 = QString::fromLatin1(SectionRs485);
    const QString battery = QString::fromLatin1(SectionBattery);
    // An empty port entry marks the first start. The defaults store "0" there, which is no longer
    // empty, so later starts keep what the user has set. Port 0 also counts as not set up in
    // DeviceGatePassed.
    if (IniReadString(state_, QStringLiteral("COM"), rs485).isEmpty()) {
        IniWriteString(state_, QStringLiteral("COM"), QStringLiteral("0"), rs485);
        IniWriteString(state_, QStringLiteral("BAUD"), QStringLiteral("0"), rs485);
        IniWriteString(state_, QStringLiteral("FRAME"), QString(), rs485);
        IniWriteString(state_, QStringLiteral("U_MODUL"), QStringLiteral("10,73"), battery);
        IniWriteString(state_, QStringLiteral("ON_ROFF"), QStringLiteral("0"), battery);
        IniWriteString(state_, QStringLiteral("ROFF_VAL"), QStringLiteral("20000"), battery);
        IniWriteString(state_, QStringLiteral("ANZ_MODULE"), QStringLiteral("36"), battery);
        IniWriteString(state_, QStringLiteral("MODUL_BER"), QStringLiteral("5000"), battery);
    }

    // 5: the port settings. Numbers beyond the variables' ranges count as not set.
    state_.ComPort =
        RoundToInteger<qint16>(TextToNumber(IniReadString(state_, QStringLiteral("COM"), rs485))).value_or(0);
    // Needs the wider type: a rate of 115200 is beyond the 32767 that a qint16 holds.
    state_.BaudRate =
        RoundToInteger<qint32>(TextToNumber(IniReadString(state_, QStringLiteral("BAUD"), rs485))).value_or(0);
    state_.FrameFormat = IniReadString(state_, QStringLiteral("FRAME"), rs485);

    // 6 to 8.
    SetPortPanel(PortPanelText(state_.ComPort, state_.BaudRate, state_.FrameFormat));
    // The timer repeats until the destructor stops it, so the terminal follows a moved or resized
    // main window about half a second later.
    Timer2.setInterval(500);
    Timer2.start();
    SetCaption(QStringLiteral("ModBus RTU / QVX - Monitor   V") + AppVersionText());

    // 9: menu check and toolbar button are set at every start.
    mnuTerminal->setChecked(true);
    toolbarTerminal_->setChecked(true);
    terminal_->show();
}

// The terminal is a top-level window without a parent and would not disappear along with this one.
void frmModBus::MDIForm_Unload() {
    terminal_->hide();
    // No file stays open between calls (every profile access opens and closes its file).
    EndProgram();
}

void frmModBus::closeEvent(QCloseEvent* event) {
    // Set before the children close, so that their destruction does not set the window back to an
    // earlier size.
    closing_ = true;
    // The open child window goes first, so its unload handler runs.
    if (mdiArea) mdiArea->closeAllSubWindows();
    event->accept();
    MDIForm_Unload();
}

// Tells whether port and device are set up. A failed detection in the address dialog clears the
// QVX prefix or sets the Modbus address to 0, which closes this gate again; entering address 0
// under Modbus keeps it closed too.
bool frmModBus::DeviceGatePassed() const {
    if (state_.IsQvx()) return state_.ComPort != 0 && !state_.QvxAddressPrefix.isEmpty();
    return state_.DeviceAddress != 0 && state_.ComPort != 0;
}

void frmModBus::ShowNotice(const char* text) {
    MsgBox(QString::fromUtf8(text), IconInformation, QString::fromLatin1(NoticeTitle));
}

void frmModBus::mnuMonitor_Click() {
    if (!DeviceGatePassed()) {
        ShowNotice(SetupFirstNotice);
        return;
    }
    // The battery window is for Modbus only; under QVX each device type gets the general monitor,
    // whatever its type code says.
    if (!state_.IsQvx() && DeviceTypeOf(state_.DeviceTypeCode).monitor == MonitorKind::Battery) {
        OpenWorkingWindow<frmBatMonitor>();
    } else {
        OpenWorkingWindow<frmMbMonitor>();
    }
}

void frmModBus::mnuParameter_Click() {
    if (!DeviceGatePassed()) {
        ShowNotice(SetupFirstNotice);
        return;
    }
    OpenWorkingWindow<frmMbParameter>();
}

void frmModBus::mnuMessReg_Click() { OpenRegisterWindow<frmMessReg>(); }

void frmModBus::mnuParaReg_Click() { OpenRegisterWindow<frmParaReg>(); }

template <typename T>
void frmModBus::OpenRegisterWindow() {
    // Asked before the set-up check, so under QVX the user learns that the window needs Modbus,
    // and is not sent to set up a device first.
    if (state_.IsQvx()) {
        ShowNotice(ModbusOnlyNotice);
    } else if (state_.DeviceAddress != 0 && state_.ComPort != 0) {
        OpenWorkingWindow<T>();
    } else {
        ShowNotice(SetupFirstNotice);
    }
}

template <typename T>
void frmModBus::OpenWhole() {
    // Without a form there is nothing to fit, so a null result ends it here.
    if (T* form = OpenChildForm<T>(ctx_)) ShowWholeChild(form->subWindow());
}

template <typename T>
void frmModBus::OpenWorkingWindow() {
    // Recorded before the window opens, and only for working windows: the settings dialogs and the
    // about box go through OpenWhole and leave it unchanged.
    lastOpened = QString::fromUtf8(T::FormName);
    OpenWhole<T>();
}

// Fits a newly opened child in three steps: cut the child to what the screen can hold, grow the
// main window by what is still lacking, then move the child into view. The growth is undone when
// the child is destroyed.
void frmModBus::ShowWholeChild(QMdiSubWindow* sub) {
    if (!sub || sub->isHidden() || !mdiArea) return;
    // The child's load handler has just hidden the toolbar: measure the area as laid out now.
    if (QLayout* frame = layout()) frame->activate();
    // The size without scroll bars, so bars that happen to be showing do not make the area look
    // too small.
    const QSize area = mdiArea->maximumViewportSize();
    const QSize before = size();
    const QScreen* where = screen();
    const QRect screenArea = where ? where->availableGeometry() : QRect();
    // A child larger than the area the main window can have on the screen takes a size that
    // fits there, as far as it can (its contents rearranged or scrolled).
    const QSize everything(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Asking for a child of the greatest possible size yields the largest main window the screen
    // allows, and its growth is added to the area. If 800x600 may become 1200x900, an area of
    // 780x500 offers 1180x800.
    const QSize room = area + (ChildFitSize(before, area, everything, frameGeometry(), screenArea) - before);
    sub->resize(SizeWithinRoom(*sub, room));
    // Uses the size the child really has now, which may differ from the one asked for, since a
    // widget's minimum size can hold it larger.
    const QSize wanted = ChildFitSize(before, area, sub->size(), frameGeometry(), screenArea);
    if (wanted != before) {
        resize(wanted);
        // Back to the former size once the child closes, unless the user has resized the
        // window in the meantime.
        const QSize grown = size();
        // The size is compared with the one read back after resize, not with the wanted one,
        // because the window may not have taken that exactly. With this window as the connection's
        // context, Qt drops the handler if the window goes first.
        connect(sub, &QObject::destroyed, this, [this, before, grown] {
            if (!closing_ && size() == grown) resize(before);
        });
    }
    // The area places a child larger than itself with its right edge at the area's (its
    // caption out of sight to the left); put it where it is seen whole, or from its top left
    // corner where the screen leaves too little room.
    const QSize shown = area + (size() - before);
    // Keeps a span inside the room, giving way to the left or top edge if it is too long. In a
    // room of 780, a child 500 wide at 400 moves to 280, and one 900 wide goes to 0.
    const auto inside = [](int pos, int extent, int room) { return std::clamp(pos, 0, std::max(0, room - extent)); };
    sub->move(inside(sub->x(), sub->width(), shown.width()), inside(sub->y(), sub->height(), shown.height()));
}

// Closes the port first, because close() leads through closeEvent to MDIForm_Unload, which ends
// the program.
void frmModBus::mnuBeenden_Click() {
    MbLinkClosePort(link_);
    close();
}

// The port and address dialogs open without the gate check, since they supply the very settings it
// asks for.
void frmModBus::mnuSchnittstelle_Click() { OpenWhole<ModBusLink>(); }

void frmModBus::mnuGeräteadresse_Click() { OpenWhole<frmGeräteadresse>(); }

void frmModBus::mnuInfo_Click() { OpenWhole<frmAbout>(); }

// Toggles by the check mark as it stood before the click. The menu, the toolbar and the terminal's
// own closing all arrive here, so the mark alone decides, not whether the window is visible.
void frmModBus::mnuTerminal_Click() {
    if (mnuTerminal->isChecked()) {
        mnuTerminal->setChecked(false);
        terminal_->hide();
    } else {
        mnuTerminal->setChecked(true);
        terminal_->show();
    }
    toolbarTerminal_->setChecked(mnuTerminal->isChecked());
}

void frmModBus::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("DEV_MONITOR")) {
        mnuMonitor_Click();
    } else if (key == QLatin1String("DEV_PARA")) {
        mnuParameter_Click();
    } else if (key == QLatin1String("DEBUG_VALUE")) {
        mnuMessReg_Click();
    } else if (key == QLatin1String("DEBUG_PARA")) {
        mnuParaReg_Click();
    } else if (key == QLatin1String("INTERFACE")) {
        mnuSchnittstelle_Click();
    } else if (key == QLatin1String("DEV_ADR")) {
        mnuGeräteadresse_Click();
    } else if (key == QLatin1String("TERMINAL")) {
        mnuTerminal_Click();
    } else if (key == QLatin1String("INFO")) {
        mnuInfo_Click();
    } else if (key == QLatin1String("MODBUS_EXIT")) {
        mnuBeenden_Click();
    }
}

// One-shot timers: inactive by the time they report.
void frmModBus::Timer1_Timer() { state_.DelayElapsed = true; }
// Like the handler above, this only raises a flag in the shared state for code waiting on it;
// nothing here lowers it again.
void frmModBus::TimeOut_Timer() { state_.TimeoutElapsed = true; }

void frmModBus::Timer2_Timer() {
    DockInput in;
    in.mainFrame = frameGeometry();
    in.terminalFrameWidth = terminal_->frameGeometry().width();
    // The height of title bar and borders: a frame of 630 around contents of 600 gives 30.
    in.terminalChrome = terminal_->frameGeometry().height() - terminal_->height();
    in.lastMainLeft = LastMainLeft;
    in.lastMainTop = LastMainTop;
    // The geometry of a minimised window is no guide for docking, so either window being minimised
    // suspends it.
    in.minimised = isMinimized() || terminal_->isMinimized();
    if (QScreen* where = screen()) in.screen = where->availableGeometry();
    const std::optional<TerminalDock> dock = ComputeTerminalDock(in);
    if (!dock) return;

    // resize sets the size without the frame, so the frame's share comes off again; the terminal's
    // outer height then equals the main window's.
    terminal_->resize(terminal_->width(), dock->terminalHeight - in.terminalChrome);
    terminal_->SetTextBoxHeight(dock->textBoxHeight);
    if (dock->move) {
        terminal_->move(dock->left, dock->top);
        // Remembers the main window's corner, not the terminal's. A position clamped to the screen
        // would never match, and the terminal would be moved again on each tick.
        LastMainLeft = in.mainFrame.left();
        LastMainTop = in.mainFrame.top();
    }
}

// Called by child windows as they load, with UnlockMainWindow as they unload. The lock is not
// counted: a single unlock lifts it however often it was set.
void frmModBus::LockMainWindow() {
    Toolbar1->hide();
    mnuEinstellungen->menuAction()->setEnabled(false);
    mnuStart->menuAction()->setEnabled(false);
    mnuInfo->setEnabled(false);
}

void frmModBus::UnlockMainWindow() {
    Toolbar1->show();
    mnuEinstellungen->menuAction()->setEnabled(true);
    mnuStart->menuAction()->setEnabled(true);
    mnuInfo->setEnabled(true);
}

void frmModBus::SetPortPanel(const QString& text) { PortPanelLabel->setText(text); }
QString frmModBus::PortPanel() const { return PortPanelLabel->text(); }
void frmModBus::SetAddressPanel(const QString& text) { AddressPanelLabel->setText(text); }
QString frmModBus::AddressPanel() const { return AddressPanelLabel->text(); }
void frmModBus::SetCaption(const QString& text) {
    // Kept as given, so Caption() returns the caller's text and not the title with doubled
    // placeholders.
    caption_ = text;
    // The caption may carry the device's identity; Qt would take a "[*]" in it for the
    // modified-marker placeholder and drop it. Doubled, it is shown as it is.
    QString title = text;
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(title);
}
QString frmModBus::Caption() const { return caption_; }

}  // namespace varnex
