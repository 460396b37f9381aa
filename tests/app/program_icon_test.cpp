// The program's own icon on every window: the main window, a child window's title bar, the
// terminal and whatever else opens (message boxes, file dialogs) through the application's icon.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QStyle>
#include <memory>

#include "app/frm_about.h"
#include "app/frm_mod_bus.h"
#include "app/frm_mod_bus_terminal.h"
#include "app/program_icon.h"
#include "common/app_state.h"
#include "support/fake_serial_port.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

QImage At(const QIcon& icon, int size) { return icon.pixmap(QSize(size, size)).toImage(); }

TEST(ProgramIconTest, EveryWindowShowsTheProgramsOwnIconInEverySize) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = At(icon, size);
        EXPECT_EQ(image.size(), QSize(size, size));
        // Drawn on a transparent ground: the corners stay clear, the middle is painted.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }

    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    AppState state;
    test::FakeSerialPort port;
    test::MsgBoxRecorder boxes;
    auto window = std::make_unique<frmModBus>(state, port);
    window->show();
    window->mnuInfo->trigger();
    auto* about = window->findChild<frmAbout*>(QString::fromLatin1(frmAbout::FormName));
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->subWindow(), nullptr);

    const QImage own = At(icon, 32);
    // Without an icon of its own a child window's title bar shows the style's (Qt's) logo.
    EXPECT_NE(At(window->style()->standardIcon(QStyle::SP_TitleBarMenuButton), 32), own);
    EXPECT_EQ(At(QApplication::windowIcon(), 32), own);
    EXPECT_EQ(At(window->windowIcon(), 32), own);
    EXPECT_EQ(At(about->subWindow()->windowIcon(), 32), own);
    EXPECT_EQ(At(window->terminal().windowIcon(), 32), own);
    window.reset();
}

}  // namespace
}  // namespace varnex
