// The caption check reads what the title bar paints, so it sees the style's own shortening.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "forms/title_bar_caption.h"

namespace varnex {
namespace {

class TitleBarCaptionTest : public ::testing::Test {
protected:
    TitleBarCaptionTest() {
        area.resize(1200, 800);
        sub = area.addSubWindow(new QLabel(QStringLiteral("x")));
        sub->setWindowTitle(QStringLiteral("ModBusRTU / QVX - Geräteadresse"));
    }
    QMdiArea area;
    QMdiSubWindow* sub = nullptr;
};

TEST_F(TitleBarCaptionTest, ANarrowWindowShowsTheCaptionShortened) {
    sub->resize(200, 100);
    const QString shown = TitleBarShownCaption(sub);
    EXPECT_FALSE(TitleBarShowsWholeCaption(sub));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(sub->windowTitle().startsWith(shown.chopped(1))) << shown.toStdString();

    sub->resize(1000, 100);
    EXPECT_EQ(TitleBarShownCaption(sub).toStdString(), sub->windowTitle().toStdString());
}

// Widened just enough: one pixel less cuts the caption again. A window wide enough stays.
TEST_F(TitleBarCaptionTest, WideningFindsTheNarrowestWidthThatShowsItWhole) {
    sub->resize(200, 100);
    WidenForCaption(sub);
    const int width = sub->width();
    EXPECT_GT(width, 200);
    EXPECT_EQ(sub->height(), 100);
    EXPECT_TRUE(TitleBarShowsWholeCaption(sub));
    sub->resize(width - 1, 100);
    EXPECT_FALSE(TitleBarShowsWholeCaption(sub));

    sub->resize(900, 100);
    WidenForCaption(sub);
    EXPECT_EQ(sub->width(), 900);
}

}  // namespace
}  // namespace varnex
