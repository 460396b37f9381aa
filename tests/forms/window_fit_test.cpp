// A window too large for its room takes a size that fits it: its contents rearranged and, where
// the room is too low, scrolled up and down, never sideways.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include "forms/column_flow_layout.h"
#include "forms/window_fit.h"
#include "support/sized_block.h"

namespace varnex {
namespace {

using Block = test::SizedBlock;

// A window of six 100 x 50 blocks in up to three columns, 10 px apart, in a scroll area, with a
// 30 px high bar below them, all without margins: 320 x 140 where nothing scrolls.
struct FlowWindow {
    FlowWindow() {
        auto* contents = new QWidget;
        flow = new ColumnFlowLayout(contents, 3);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setSpacing(10);
        for (int i = 0; i < 6; ++i) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new Block({100, 50}));
            flow->AddLayout(row);
        }
        scroll = new ContentsScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(contents);
        bar = new QWidget;
        bar->setFixedHeight(30);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(scroll);
        layout->addWidget(bar);
    }
    int ScrollBarWidth() const { return window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window); }

    QWidget window;
    ColumnFlowLayout* flow = nullptr;
    ContentsScrollArea* scroll = nullptr;
    QWidget* bar = nullptr;
};

TEST(ContentsScrollAreaTest, AsksForAllOfItsContentsAndScrollsOnlyWhereTheyAreTooHigh) {
    FlowWindow w;
    EXPECT_EQ(w.window.sizeHint(), QSize(320, 140));
    EXPECT_TRUE(w.window.hasHeightForWidth());
    EXPECT_EQ(w.window.heightForWidth(319), 170 + 30);  // two columns
    w.window.resize(320, 140);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    EXPECT_FALSE(w.scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(w.scroll->widget()->size(), QSize(320, 110));

    // Lower: the blocks scroll, the bar beside them; nothing scrolls sideways.
    w.window.resize(320, 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(w.scroll->horizontalScrollBar()->isVisible());
    EXPECT_EQ(w.scroll->widget()->width(), 320 - w.ScrollBarWidth());
    EXPECT_EQ(w.bar->geometry(), QRect(0, 70, 320, 30));

    // Back to the full size: all shows again, also when the blocks took fewer columns beside
    // the bar (they needed it then only because it took their width).
    w.window.resize(320, 140);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(w.scroll->widget()->size(), QSize(320, 110));

    // A block hidden later: the area asks for less.
    w.scroll->widget()->findChildren<Block*>().front()->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.window.sizeHint(), QSize(320, 140));   // five blocks still take three columns
    w.scroll->widget()->findChildren<Block*>().back()->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.window.sizeHint(), QSize(210, 140));   // four: two columns are as short
}

TEST(SizeWithinRoomTest, AWindowTooLargeForItsRoomTakesASizeThatFits) {
    FlowWindow w;
    const int bar = w.ScrollBarWidth();
    struct Case {
        const char* what;
        QSize room;
        QSize expected;
    };
    const Case cases[] = {
        {"fits: as it is", {1000, 1000}, {320, 140}},
        {"exactly", {320, 140}, {320, 140}},
        {"too narrow: two columns, as high as they need", {319, 1000}, {210, 200}},
        {"too narrow for two: one column", {209, 1000}, {100, 380}},
        {"too low: the room's height, the blocks beside a scroll bar", {1000, 139}, {320 + bar, 139}},
        {"too low and narrow", {319, 150}, {210 + bar, 150}},
    };
    w.window.resize(w.window.sizeHint());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SizeWithinRoom(w.window, c.room), c.expected);
    }
    // The last one as the user sees it: two columns scrolling up and down beside the bar.
    w.window.resize(SizeWithinRoom(w.window, {319, 150}));
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    EXPECT_EQ(w.flow->ColumnsAt(w.scroll->widget()->width()), 2);
    EXPECT_TRUE(w.scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(w.scroll->horizontalScrollBar()->isVisible());
}

TEST(SizeWithinRoomTest, AWindowOfAFixedArrangementIsCutToTheRoomDownToItsMinimum) {
    QWidget window;
    window.setMinimumSize(200, 100);
    window.resize(500, 400);
    EXPECT_EQ(SizeWithinRoom(window, {600, 500}), QSize(500, 400));
    EXPECT_EQ(SizeWithinRoom(window, {300, 500}), QSize(300, 400));
    EXPECT_EQ(SizeWithinRoom(window, {600, 300}), QSize(500, 300));
    EXPECT_EQ(SizeWithinRoom(window, {150, 50}), QSize(200, 100));
}

// A hint that changed in a nested frame is the window's hint at once, before the event loop
// has passed the change up.
TEST(RefreshSizeHintsTest, AWindowIsMeasuredByItsHintsAsTheyAreNow) {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* frame = new QFrame;
    auto* inner = new QHBoxLayout(frame);
    auto* wide = new QLabel(QStringLiteral("a rather long text that takes room"));
    auto* narrow = new QLabel(QStringLiteral("short"));
    inner->addWidget(wide);
    inner->addWidget(narrow);
    outer->addWidget(frame);
    const QSize both = window.sizeHint();
    wide->hide();
    RefreshSizeHints(&window);
    EXPECT_LT(window.sizeHint().width(), both.width());

    // The same as a window built that way.
    QWidget built;
    auto* builtOuter = new QVBoxLayout(&built);
    auto* builtFrame = new QFrame;
    (new QHBoxLayout(builtFrame))->addWidget(new QLabel(QStringLiteral("short")));
    builtOuter->addWidget(builtFrame);
    EXPECT_EQ(window.sizeHint(), built.sizeHint());
}

}  // namespace
}  // namespace varnex
