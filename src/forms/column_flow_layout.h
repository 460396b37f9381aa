#pragma once

#include <QLayout>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace varnex {

// Lays its blocks out in columns, in reading order: down the first column, then on in the
// next. It takes as many columns as its width holds (at most maxColumns) and shares the blocks
// out so that the tallest column is as short as it can be (and the columns no wider than that
// needs); a column is as wide as its widest block, and width to spare goes to the columns
// alike. Blocks keep their preferred height and are never narrower than their preferred
// width: one column is the least. Its height follows its width, so in a scroll area the
// blocks rearrange to the width and scroll only up and down.
class ColumnFlowLayout : public QLayout {
public:
    ColumnFlowLayout(QWidget* parent, int maxColumns);
    ~ColumnFlowLayout() override;

    // Adds a block made of a layout (a row of frames side by side, for example).
    void AddLayout(QLayout* layout);

    // Decoration behind the columns: panel k stands behind column k, its blocks `padding`
    // inside its edges, as high as the layout. A panel without a column takes no room. The
    // panels are children of the layout's widget, not blocks.
    void SetColumnPanels(const QList<QWidget*>& panels, int padding);

    // The number of columns at a width of the whole layout.
    int ColumnsAt(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    // Which blocks stand in which column; sizes without the margins.
    struct Arrangement {
        std::vector<int> firstBlock;  // per column, the index of its first block
        std::vector<int> widths;      // per column, padding included
        int width = 0;
        int height = 0;
    };

    // The blocks that take room (a block whose widgets are all hidden takes none).
    QList<QLayoutItem*> Shown() const;
    // The shortest arrangement no wider than `width`; the narrowest one where none is.
    Arrangement ArrangementFor(int width) const;
    int Gap() const;

    QList<QLayoutItem*> items_;
    QList<QPointer<QWidget>> panels_;
    int padding_ = 0;
    int maxColumns_;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = -1;
};

}  // namespace varnex
