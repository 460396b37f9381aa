// The column flow shares its blocks out over as many columns as its width holds, in reading
// order, the tallest column as short as it can be.

#include <gtest/gtest.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QWidget>
#include <map>
#include <vector>

#include "forms/column_flow_layout.h"
#include "support/sized_block.h"

namespace varnex {
namespace {

using Block = test::SizedBlock;

constexpr int kGap = 10;

// Blocks of the given sizes in a flow of at most three columns, 10 px apart, no margins.
struct Flow {
    explicit Flow(const std::vector<QSize>& sizes, int padding = 0) {
        layout = new ColumnFlowLayout(&host, 3);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kGap);
        for (const QSize& size : sizes) {
            auto* block = new Block(size);
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(block);
            layout->AddLayout(row);
            blocks.push_back(block);
        }
        if (padding > 0) {
            for (int i = 0; i < 3; ++i) panels.push_back(new QFrame(&host));
            layout->SetColumnPanels({panels[0], panels[1], panels[2]}, padding);
        }
    }
    // Lays the blocks out at a width, as high as they need there.
    void LayOut(int width) {
        host.resize(width, layout->heightForWidth(width));
        layout->setGeometry(host.rect());
    }
    // The blocks of each column, by their left edge.
    std::vector<std::vector<int>> Columns() const {
        std::map<int, std::vector<int>> byLeft;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (!blocks[i]->isHidden()) byLeft[blocks[i]->x()].push_back(static_cast<int>(i));
        std::vector<std::vector<int>> columns;
        for (const auto& [left, column] : byLeft) columns.push_back(column);
        return columns;
    }

    QWidget host;
    ColumnFlowLayout* layout = nullptr;
    std::vector<Block*> blocks;
    std::vector<QFrame*> panels;
};

std::vector<QSize> Alike(int count) { return std::vector<QSize>(static_cast<std::size_t>(count), QSize(100, 50)); }

TEST(ColumnFlowLayoutTest, TakesAsManyColumnsAsTheWidthHoldsTheTallestAsShortAsItCanBe) {
    struct Case {
        const char* what;
        std::vector<QSize> sizes;
        int width;
        std::vector<std::vector<int>> columns;
        int height;
    };
    const Case cases[] = {
        {"room for three", Alike(6), 320, {{0, 1}, {2, 3}, {4, 5}}, 110},
        {"more room: three at most", Alike(6), 2000, {{0, 1}, {2, 3}, {4, 5}}, 110},
        {"a pixel short of three", Alike(6), 319, {{0, 1, 2}, {3, 4, 5}}, 170},
        {"room for one", Alike(6), 209, {{0, 1, 2, 3, 4, 5}}, 350},
        {"a tall block keeps a column to itself",
         {{100, 200}, {100, 50}, {100, 50}, {100, 50}, {100, 50}},
         210,
         {{0}, {1, 2, 3, 4}},
         230},
        // Three columns need 520 px and are no shorter than these two.
        {"no wider than the height needs",
         {{100, 50}, {300, 50}, {100, 50}, {100, 50}},
         520,
         {{0, 1}, {2, 3}},
         110},
        {"a wide block widens its column",
         {{100, 50}, {300, 50}, {100, 50}, {100, 50}},
         409,
         {{0, 1, 2, 3}},
         230},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flow flow(c.sizes);
        EXPECT_EQ(flow.layout->ColumnsAt(c.width), static_cast<int>(c.columns.size()));
        EXPECT_EQ(flow.layout->heightForWidth(c.width), c.height);
        flow.LayOut(c.width);
        EXPECT_EQ(flow.Columns(), c.columns);
        // Each column from the top, its blocks at their own height, 10 px apart.
        for (const std::vector<int>& column : flow.Columns()) {
            int top = 0;
            for (const int i : column) {
                const QWidget* block = flow.blocks[static_cast<std::size_t>(i)];
                EXPECT_EQ(block->y(), top) << i;
                EXPECT_EQ(block->height(), c.sizes[static_cast<std::size_t>(i)].height()) << i;
                EXPECT_GE(block->width(), c.sizes[static_cast<std::size_t>(i)].width()) << i;
                top += block->height() + kGap;
            }
        }
    }
}

TEST(ColumnFlowLayoutTest, AHiddenBlockTakesNoRoom) {
    Flow flow(Alike(7));
    flow.blocks[0]->hide();
    flow.LayOut(320);
    EXPECT_EQ(flow.Columns(), (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(flow.layout->heightForWidth(320), 110);
    flow.blocks[0]->show();
    EXPECT_EQ(flow.layout->heightForWidth(320), 170);  // seven blocks: three in one column
}

TEST(ColumnFlowLayoutTest, WidthToSpareGoesToTheColumnsAlike) {
    Flow flow(Alike(6));
    flow.LayOut(332);
    const std::vector<std::vector<int>> columns = flow.Columns();
    ASSERT_EQ(columns.size(), 3u);
    int left = 0;
    for (const std::vector<int>& column : columns) {
        const QWidget* block = flow.blocks[static_cast<std::size_t>(column.front())];
        EXPECT_EQ(block->x(), left);
        EXPECT_EQ(block->width(), 104);  // 12 px to spare
        left += block->width() + kGap;
    }
}

TEST(ColumnFlowLayoutTest, AsksForItsWidestArrangementAndOneColumnAtTheLeast) {
    Flow flow(Alike(6));
    EXPECT_EQ(flow.layout->sizeHint(), QSize(320, 110));
    // Never narrower than a block asks to be, though it could do with half.
    EXPECT_EQ(flow.layout->minimumSize(), QSize(100, 50));
    // The height never grows with the width (a window looks for the narrowest width at which
    // it is as low).
    int before = flow.layout->heightForWidth(0);
    for (int width = 1; width <= 400; ++width) {
        const int height = flow.layout->heightForWidth(width);
        EXPECT_LE(height, before) << width;
        before = height;
    }
}

TEST(ColumnFlowLayoutTest, PanelsStandBehindTheColumnsInUse) {
    constexpr int kPadding = 5;
    Flow flow(Alike(6), kPadding);
    EXPECT_EQ(flow.layout->sizeHint(), QSize(3 * 110 + 2 * kGap, 110 + 2 * kPadding));
    flow.LayOut(2 * 110 + kGap);  // two columns
    ASSERT_EQ(flow.Columns().size(), 2u);
    const int height = flow.host.height();
    EXPECT_EQ(height, 3 * 50 + 2 * kGap + 2 * kPadding);
    EXPECT_EQ(flow.panels[0]->geometry(), QRect(0, 0, 110, height));
    EXPECT_EQ(flow.panels[1]->geometry(), QRect(110 + kGap, 0, 110, height));
    EXPECT_TRUE(flow.panels[2]->geometry().isEmpty());
    EXPECT_EQ(flow.blocks[0]->geometry(), QRect(kPadding, kPadding, 100, 50));
    EXPECT_EQ(flow.blocks[3]->geometry(), QRect(110 + kGap + kPadding, kPadding, 100, 50));
    // Behind the blocks.
    const QObjectList& children = flow.host.children();
    EXPECT_LT(children.indexOf(flow.panels[0]), children.indexOf(flow.blocks[0]));
}

}  // namespace
}  // namespace varnex
