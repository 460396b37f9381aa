// The windows of the shell open at a size that shows all of their text, and Enter presses
// the button users expect.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/frm_about.h"
#include "app/frm_geraeteadresse.h"
#include "app/frm_mod_bus.h"
#include "app/mod_bus_link.h"
#include "forms/title_bar_caption.h"
#include "monitor/frm_mess_reg.h"
#include "parameters/frm_para_reg.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/fake_main_window.h"
#include "support/fake_serial_port.h"
#include "support/msgbox_recorder.h"
#include "support/window_checks.h"

namespace varnex {
namespace {

class WindowFitTest : public ::testing::Test {
protected:
    WindowFitTest() : fx(port) {
        fx.area.resize(1200, 900);
        fx.area.show();
    }
    test::FakeSerialPort port;
    test::WindowFixture fx;
    test::MsgBoxRecorder boxes;
};

TEST_F(WindowFitTest, EveryWindowShowsAllOfItsText) {
    const std::pair<const char*, std::function<ChildForm*(AppContext&)>> windows[] = {
        {"about box", [](AppContext& c) { return OpenChildForm<frmAbout>(c); }},
        {"address dialog", [](AppContext& c) { return OpenChildForm<frmGeräteadresse>(c); }},
        {"interface dialog", [](AppContext& c) { return OpenChildForm<ModBusLink>(c); }},
    };
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        QPointer<ChildForm> form = open(fx.ctx);
        ASSERT_TRUE(form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->subWindow()));
        test::ExpectShowsAllText(form->subWindow());
        form->CloseForm();
    }
}

// The button that Enter presses in each window, found by its name.
TEST_F(WindowFitTest, EnterPressesTheDefaultButton) {
    // About box: OK closes it.
    QPointer<frmAbout> about = OpenChildForm<frmAbout>(fx.ctx);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about->subWindow()));
    EXPECT_TRUE(about->cmdOK->isDefault());
    QTest::keyClick(about, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());

    // Address dialog: Enter in the address field runs the detection ("Übernehmen").
    fx.state().FrameFormat = QStringLiteral(",e,8,1");
    QPointer<frmGeräteadresse> address = OpenChildForm<frmGeräteadresse>(fx.ctx);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(address->subWindow()));
    EXPECT_TRUE(address->btnÜbernehmen->isDefault());
    address->cmbGeraeteAdresse->setFocus();
    QTest::keyClicks(address->cmbGeraeteAdresse->lineEdit(), QStringLiteral("5"));
    QTest::keyClick(address->cmbGeraeteAdresse->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(port.sent.size(), 1);  // the identity read went out
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(address.isNull());

    // Interface dialog: OK takes the settings over.
    QPointer<ModBusLink> link = OpenChildForm<ModBusLink>(fx.ctx);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(link->subWindow()));
    EXPECT_TRUE(link->btnOk->isDefault());
    link->optBaud[4]->setFocus();
    QTest::keyClick(link->optBaud[4], Qt::Key_Space);  // "19200 Baud"
    QTest::keyClick(link->optBaud[4], Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(link.isNull());
    EXPECT_EQ(fx.state().BaudRate, 19200);
}

// ---- In the main window -------------------------------------------------------------------

// Every dialog and working window opened from the main window's toolbar, for both protocols
// and the device types whose windows differ, after what its first use shows as well.
struct OpenCase {
    std::string what;
    sim::Protocol protocol;
    int type;
    const char* key;  // the toolbar button that opens it
    std::function<void(ChildForm*)> use;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.what; }

void Press(ChildForm* form, const char* button) {
    auto* b = form->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}
// One monitor pass: Stop is pressed at the run's first event pump.
void OnePass(ChildForm* form) {
    QTimer::singleShot(0, form, [form] { Press(form, "cmdStop"); });
    Press(form, "cmdRunMonitor");
}
void ReadRecord(ChildForm* form) {
    auto* w = dynamic_cast<frmMessReg*>(form);
    ASSERT_NE(w, nullptr);
    w->txtMessRegNr->setText(QStringLiteral("1000"));
    w->cmdMessRegRead->click();
}
void ReadIdentityRegisters(ChildForm* form) {
    auto* w = dynamic_cast<frmParaReg*>(form);
    ASSERT_NE(w, nullptr);
    w->txtParaReg->setText(QStringLiteral("9800"));
    w->cmbRegAnz->setEditText(QStringLiteral("10"));
    w->cmdRead->click();
}

using sim::Protocol;
const OpenCase kOpenCases[] = {
    {"interface dialog", Protocol::Modbus, 1, "INTERFACE", nullptr},
    {"address dialog", Protocol::Modbus, 1, "DEV_ADR", nullptr},
    {"about box", Protocol::Modbus, 1, "INFO", nullptr},
    {"monitor, type 1", Protocol::Modbus, 1, "DEV_MONITOR", OnePass},
    {"monitor, type 8", Protocol::Modbus, 8, "DEV_MONITOR", OnePass},
    {"monitor, type 10", Protocol::Modbus, 10, "DEV_MONITOR", OnePass},
    {"battery monitor", Protocol::Modbus, 9, "DEV_MONITOR", OnePass},
    {"monitor, qvx, type 1", Protocol::Qvx, 1, "DEV_MONITOR", OnePass},
    {"monitor, qvx, type 9", Protocol::Qvx, 9, "DEV_MONITOR", OnePass},
    {"monitor, qvx, type 10", Protocol::Qvx, 10, "DEV_MONITOR", OnePass},
    {"parameters, type 1", Protocol::Modbus, 1, "DEV_PARA", nullptr},
    {"parameters, type 8", Protocol::Modbus, 8, "DEV_PARA", nullptr},
    {"parameters, type 9", Protocol::Modbus, 9, "DEV_PARA", nullptr},
    {"parameters, type 10", Protocol::Modbus, 10, "DEV_PARA", nullptr},
    {"parameters, qvx, type 1", Protocol::Qvx, 1, "DEV_PARA", nullptr},
    {"parameters, qvx, type 9", Protocol::Qvx, 9, "DEV_PARA", nullptr},
    {"parameters, qvx, type 10", Protocol::Qvx, 10, "DEV_PARA", nullptr},
    {"measurement registers", Protocol::Modbus, 1, "DEBUG_VALUE", ReadRecord},
    {"parameter registers", Protocol::Modbus, 1, "DEBUG_PARA", ReadIdentityRegisters},
};

// The main window with a device of the given protocol and type detected behind its port.
struct DetectedDevice {
    DetectedDevice(Protocol protocol, int type)
        : device({.type = type, .address = 5, .protocol = protocol}), port(device), window(state, port) {
        port.SetInstant(true);
        window.show();
        const bool qvx = protocol == Protocol::Qvx;
        state.ComPort = 1;
        state.BaudRate = 9600;
        state.FrameFormat = QString::fromLatin1(qvx ? ",e,7,1" : ",e,8,1");
        state.DeviceAddress = 5;
        state.QvxAddressPrefix = QStringLiteral(":;005");
        state.DeviceTypeCode = static_cast<quint8>(type);
        state.DeviceTypeString = qvx ? device.QvxName() : device.ModbusIdentity();
    }
    // The one child window open, after opening it with a toolbar button.
    QMdiSubWindow* Open(const char* key) {
        window.Toolbar1_ButtonClick(QString::fromLatin1(key));
        QCoreApplication::processEvents();
        const QList<QMdiSubWindow*> open = window.mdiArea->subWindowList();
        return open.size() == 1 ? open.first() : nullptr;
    }

    sim::Device device;
    sim::SimSerialPort port;
    test::MsgBoxRecorder boxes;
    AppState state;
    frmModBus window;
};

class MainWindowFitTest : public ::testing::TestWithParam<OpenCase> {};

// Nothing in the window scrolls (its own scroll areas included).
void ExpectNothingScrolls(QMdiSubWindow* sub) {
    for (const QScrollBar* bar : sub->findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->isVisible()) << bar->parentWidget()->parentWidget()->objectName().toStdString();
}

TEST_P(MainWindowFitTest, TheWindowOpensWholeAndTheMainWindowGetsItsSizeBack) {
    const OpenCase& c = GetParam();
    DetectedDevice line(c.protocol, c.type);
    frmModBus& window = line.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.screen()->availableGeometry(), QRect(0, 0, 1920, 1080));  // room for every window
    const QSize start = window.size();

    QPointer<QMdiSubWindow> sub = line.Open(c.key);
    ASSERT_TRUE(sub);
    auto* form = dynamic_cast<ChildForm*>(sub->widget());
    ASSERT_NE(form, nullptr);

    // Whole in the area, caption and all, the main window no larger than that needs.
    const QSize area = window.mdiArea->viewport()->size();
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(sub->geometry()))
        << "child at " << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height()
        << " in an area of " << area.width() << "x" << area.height();
    if (window.width() > start.width()) {
        EXPECT_EQ(area.width(), sub->width());
    }
    if (window.height() > start.height()) {
        EXPECT_EQ(area.height(), sub->height());
    }
    test::ExpectShowsAllText(sub);
    ExpectNothingScrolls(sub);  // a desktop's screen has room for all of every window
    // No larger than that needs: as its contents ask, or as wide as its caption.
    EXPECT_EQ(sub->height(), sub->sizeHint().height());
    if (sub->width() > sub->sizeHint().width()) {
        sub->resize(sub->width() - 1, sub->height());
        EXPECT_FALSE(TitleBarShowsWholeCaption(sub)) << "wider than its caption needs";
        sub->resize(sub->width() + 1, sub->height());
    }
    if (c.use) {
        c.use(form);
        SCOPED_TRACE("after its first use");
        test::ExpectShowsAllText(sub);
    }

    form->CloseForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(window.size(), start);
}

std::string CaseName(const ::testing::TestParamInfo<OpenCase>& info) {
    QString name = QString::fromStdString(info.param.what);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, MainWindowFitTest, ::testing::ValuesIn(kOpenCases), CaseName);

// Where the screen leaves too little room right of the main window, a child that cannot take
// less room stands at the area's top left corner (caption in sight) and can be scrolled to; one
// whose contents scroll takes the area as it is.
TEST(MainWindowFitTest, ALargeChildOnTooSmallARoomIsSeenFromItsTopLeftCorner) {
    DetectedDevice line(Protocol::Modbus, 1);
    frmModBus& window = line.window;
    window.move(1500, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize start = window.size();
    QPointer<QMdiSubWindow> sub = line.Open("DEV_MONITOR");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_EQ(window.width(), start.width());
    EXPECT_GT(sub->width(), window.mdiArea->viewport()->width());
    EXPECT_TRUE(window.mdiArea->horizontalScrollBar()->isVisible());
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.size(), start);

    sub = line.Open("DEV_PARA");
    ASSERT_TRUE(sub);
    EXPECT_EQ(window.width(), start.width());
    EXPECT_FALSE(window.mdiArea->horizontalScrollBar()->isVisible());
    test::ExpectEverythingReachable(sub);
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.size(), start);
}

// ---- On a laptop's screen -----------------------------------------------------------------

// Every dialog and working window, for every device type over both protocols.
std::vector<OpenCase> LaptopCases() {
    std::vector<OpenCase> cases = {
        {"interface dialog", Protocol::Modbus, 1, "INTERFACE", nullptr},
        {"address dialog", Protocol::Modbus, 1, "DEV_ADR", nullptr},
        {"about box", Protocol::Modbus, 1, "INFO", nullptr},
        {"measurement registers", Protocol::Modbus, 1, "DEBUG_VALUE", ReadRecord},
        {"parameter registers", Protocol::Modbus, 1, "DEBUG_PARA", ReadIdentityRegisters},
    };
    for (int type = 1; type <= 10; ++type) {
        for (const Protocol protocol : {Protocol::Modbus, Protocol::Qvx}) {
            const std::string suffix = (protocol == Protocol::Qvx ? ", qvx, type " : ", type ") + std::to_string(type);
            cases.push_back({"monitor" + suffix, protocol, type, "DEV_MONITOR", OnePass});
            cases.push_back({"parameters" + suffix, protocol, type, "DEV_PARA", nullptr});
        }
    }
    return cases;
}

// The main window as a start leaves it on the laptop's screen (1366 x 768, right of the
// desktop's): right of the terminal at the screen's top, the terminal docked. The screen's
// available area.
QRect OnTheLaptop(frmModBus& window) {
    QScreen* laptop = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String("laptop")) laptop = screen;
    if (!laptop) return {};
    const QRect available = laptop->availableGeometry();
    window.move(available.left() + window.terminal().frameGeometry().width(), available.top());
    window.Timer2_Timer();
    return window.screen() == laptop ? available : QRect();
}

class LaptopFitTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(LaptopFitTest, EverythingIsReachableTheButtonsInSightTheMainWindowOnTheScreen) {
    const OpenCase& c = GetParam();
    DetectedDevice line(c.protocol, c.type);
    frmModBus& window = line.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = OnTheLaptop(window);
    ASSERT_EQ(screen.size(), QSize(1366, 768));
    const QSize start = window.size();

    QPointer<QMdiSubWindow> sub = line.Open(c.key);
    ASSERT_TRUE(sub);
    auto* form = dynamic_cast<ChildForm*>(sub->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << "main window " << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    test::ExpectShowsAllText(sub);
    test::ExpectEverythingReachable(sub);
    // Contents that scroll have all the height the area has.
    for (const QScrollArea* area : sub->findChildren<QScrollArea*>())
        if (area->verticalScrollBar()->isVisible()) {
            EXPECT_EQ(sub->height(), window.mdiArea->viewport()->height());
        }
    // The terminal stays docked beside the grown main window, on the screen.
    window.Timer2_Timer();
    const QRect terminal = window.terminal().frameGeometry();
    EXPECT_EQ(terminal.right() + 1, window.frameGeometry().left());
    EXPECT_EQ(terminal.top(), window.frameGeometry().top());
    EXPECT_EQ(terminal.height(), window.frameGeometry().height());
    EXPECT_TRUE(screen.contains(terminal));
    if (c.use) {
        c.use(form);
        SCOPED_TRACE("after its first use");
        test::ExpectShowsAllText(sub);
        test::ExpectEverythingReachable(sub);
    }

    form->CloseForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(window.size(), start);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowAndType, LaptopFitTest, ::testing::ValuesIn(LaptopCases()), CaseName);

TEST(ChildFitSizeTest, GrowsByWhatIsMissingAsFarAsTheScreenAllows) {
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        QSize current, area, child;
        QRect frame;
        QSize expected;
    };
    const Case cases[] = {
        {"fits: unchanged", {800, 600}, {800, 520}, {600, 400}, {320, 0, 800, 600}, {800, 600}},
        {"wider and taller", {800, 600}, {800, 520}, {1372, 780}, {320, 0, 800, 600}, {1372, 860}},
        {"only wider", {800, 600}, {800, 520}, {828, 300}, {320, 0, 800, 600}, {828, 600}},
        {"window frame counted", {800, 600}, {800, 520}, {1372, 780}, {315, 0, 810, 630}, {1372, 860}},
        {"bounded by the screen", {800, 600}, {800, 520}, {1800, 1200}, {320, 0, 800, 600}, {1600, 1080}},
        {"bounded, frame counted", {800, 600}, {800, 520}, {1800, 1200}, {315, 0, 810, 630}, {1595, 1050}},
        {"never smaller", {800, 600}, {800, 520}, {1800, 700}, {1500, 0, 800, 600}, {800, 780}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChildFitSize(c.current, c.area, c.child, c.frame, screen), c.expected);
    }
    // An unknown screen leaves no bound.
    EXPECT_EQ(ChildFitSize({800, 600}, {800, 520}, {2500, 780}, {320, 0, 800, 600}, QRect()), QSize(2500, 860));
}

}  // namespace
}  // namespace varnex
