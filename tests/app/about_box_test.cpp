/*
 * Opens the about box on a fake main window and checks its texts, its icon and two ways of closing
 * it. Each test builds a window fixture on a fake serial port, opens the form through
 * OpenChildForm and closes it, then looks at the fixture's lock flag and call counts.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/frm_about.h"
#include "support/fake_main_window.h"
#include "support/fake_serial_port.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

TEST(AboutBox, ShowsTitleVersionAndPurposeAndClosesOnOk) {
    test::FakeSerialPort port;
    test::WindowFixture fx(port);
    test::MsgBoxRecorder boxes;

    // QPointer turns null when the form is destroyed, which the check after closing relies on; a
    // plain pointer would dangle there.
    QPointer<frmAbout> form = OpenChildForm<frmAbout>(fx.ctx);
    EXPECT_EQ(form->subWindow()->windowTitle(), QStringLiteral("Info zu MODBUS RTU / QVX - Monitor"));
    EXPECT_TRUE(fx.main.locked);

    struct Label {
        const char* name;
        const char* text;
    };
    const Label labels[] = {
        {"lblTitle", "MODBUS RTU / QVX - Monitor"},
        {"lblVersion", "Version 2.2.2"},
        {"lblDescription", "MODBUS-RTU / QVX Testtool für die Varnex Geräteserie"},
        {"lblDisclaimer", "\nVarnex Monitor"},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.name);
        auto* label = form->findChild<QLabel*>(QString::fromUtf8(l.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    auto* icon = form->findChild<QLabel*>(QStringLiteral("picIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    auto* ok = form->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    ok->click();
    // No event loop runs in the test, so a deletion left pending by deleteLater has to be
    // delivered here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(fx.main.locked);
    EXPECT_EQ(fx.main.unlockCalls, 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST(AboutBox, CloseBoxUnlocksTheMainWindow) {
    test::FakeSerialPort port;
    test::WindowFixture fx(port);
    QPointer<frmAbout> form = OpenChildForm<frmAbout>(fx.ctx);
    // Closes through the window instead of the button; the main window must still be unlocked
    // exactly once.
    form->subWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(fx.main.lockCalls, 1);
    EXPECT_EQ(fx.main.unlockCalls, 1);
}

}  // namespace
}  // namespace varnex
