// The child-window base: a form can hold its window open while a run goes on, and the unload
// handler runs once, on the close that goes through.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>

#include "forms/child_form.h"
#include "support/fake_main_window.h"
#include "support/fake_serial_port.h"

namespace varnex {
namespace {

class HoldingForm : public ChildForm {
public:
    static constexpr const char* FormName = "frmHolding";
    using ChildForm::ChildForm;

    void Form_Unload() override { ++unloads; }
    bool MayCloseNow() override {
        ++asked;
        return !running;
    }

    bool running = false;
    int asked = 0;
    int unloads = 0;
};

TEST(ChildFormTest, ARunningFormHoldsEveryCloseUntilItsRunHasEnded) {
    test::FakeSerialPort port;
    test::WindowFixture fx(port);
    const QPointer<HoldingForm> form = OpenChildForm<HoldingForm>(fx.ctx);
    ASSERT_NE(form, nullptr);
    const QPointer<QMdiSubWindow> sub = form->subWindow();
    ASSERT_NE(sub, nullptr);

    form->running = true;
    EXPECT_FALSE(sub->close());                // the close box
    fx.area.closeAllSubWindows();              // the program's end
    form->CloseForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->asked, 3);
    EXPECT_EQ(form->unloads, 0);
    EXPECT_EQ(fx.area.subWindowList(), QList<QMdiSubWindow*>{sub.data()});

    form->running = false;
    form->CloseForm();
    EXPECT_EQ(form->unloads, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(sub, nullptr);
    EXPECT_TRUE(fx.area.subWindowList().isEmpty());
}

}  // namespace
}  // namespace varnex
