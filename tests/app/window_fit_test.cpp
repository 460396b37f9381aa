// The windows of the shell open at a size that shows all of their text, and Enter presses
// the button users expect.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/frm_about.h"
#include "app/frm_geraeteadresse.h"
#include "app/mod_bus_link.h"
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

}  // namespace
}  // namespace varnex
