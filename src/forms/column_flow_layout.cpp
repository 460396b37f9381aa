/*
 * Each size question and the final placement rest on one search, ArrangementFor, which tries the
 * ways of cutting the visible blocks into consecutive columns and keeps the best for a given inner
 * width. The size methods add the contents margins to its result, while setGeometry takes them off
 * first and then turns the result into rectangles for blocks and panels. The height for the last
 * width asked is cached, so a change to blocks or padding must go through invalidate.
 */
#include "forms/column_flow_layout.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace varnex {

ColumnFlowLayout::ColumnFlowLayout(QWidget* parent, int maxColumns)
    : QLayout(parent), maxColumns_(std::max(1, maxColumns)) {}

// takeAt unlinks a nested layout from this parent before it is deleted here, and its nullptr for
// an empty list ends the loop.
ColumnFlowLayout::~ColumnFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ColumnFlowLayout::AddLayout(QLayout* layout) {
    // Makes this layout the parent, so the nested layout's widgets get the right parent widget;
    // addItem alone only stores the pointer.
    addChildLayout(layout);
    addItem(layout);
}

void ColumnFlowLayout::SetColumnPanels(const QList<QWidget*>& panels, int padding) {
    panels_.clear();
    for (QWidget* panel : panels) {
        panel->lower();  // behind the blocks
        panels_.append(panel);
    }
    padding_ = std::max(0, padding);
    invalidate();
}

// Gives 0 when no block is visible.
int ColumnFlowLayout::ColumnsAt(int width) const {
    const QMargins m = contentsMargins();
    return static_cast<int>(ArrangementFor(width - m.left() - m.right()).firstBlock.size());
}

void ColumnFlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int ColumnFlowLayout::count() const { return static_cast<int>(items_.size()); }

// An index out of range gives nullptr, which Qt relies on to end its walk over the items.
QLayoutItem* ColumnFlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* ColumnFlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    if (QLayout* layout = item->layout(); layout && layout->parent() == this) layout->setParent(nullptr);
    invalidate();
    return item;
}

Qt::Orientations ColumnFlowLayout::expandingDirections() const { return Qt::Horizontal; }

bool ColumnFlowLayout::hasHeightForWidth() const { return true; }

int ColumnFlowLayout::heightForWidth(int width) const {
    // The cache holds a single width; invalidate sets it to -1 to force a new search.
    if (width != cachedWidth_) {
        const QMargins m = contentsMargins();
        cachedHeight_ = ArrangementFor(width - m.left() - m.right()).height + m.top() + m.bottom();
        cachedWidth_ = width;
    }
    return cachedHeight_;
}

// No block is made narrower than it asks to be: the layout is one column then, at the least.
QSize ColumnFlowLayout::minimumSize() const {
    // Widest and tallest single block, taken separately; the full height of one column comes from
    // heightForWidth instead.
    QSize least(0, 0);
    for (QLayoutItem* item : Shown()) least = least.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return least + QSize(2 * padding_ + m.left() + m.right(), 2 * padding_ + m.top() + m.bottom());
}

QSize ColumnFlowLayout::sizeHint() const {
    // With no width limit every split fits, so the shortest one wins, and the narrowest among
    // equally short ones.
    const Arrangement widest = ArrangementFor(INT_MAX);
    const QMargins m = contentsMargins();
    return {widest.width + m.left() + m.right(), widest.height + m.top() + m.bottom()};
}

void ColumnFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // firstBlock holds indexes into this filtered list, not into items_.
    const QList<QLayoutItem*> shown = Shown();
    const Arrangement arrangement = ArrangementFor(inner.width());
    const int columns = static_cast<int>(arrangement.firstBlock.size());
    const int gap = Gap();
    const int spare = inner.width() - arrangement.width;
    int x = inner.left();
    for (int k = 0; k < columns; ++k) {
        int width = arrangement.widths[static_cast<std::size_t>(k)];
        // The remainder goes to the leftmost columns one pixel each: 11 spare pixels over 3
        // columns add 4, 4 and 3.
        if (spare >= 0)
            width += spare / columns + (k < spare % columns ? 1 : 0);
        else
            width = std::max(0, inner.width());  // one column narrower than it likes: it shrinks
        if (k < panels_.size() && panels_[k]) panels_[k]->setGeometry(x, inner.top(), width, inner.height());
        const qsizetype end = k + 1 < columns ? arrangement.firstBlock[static_cast<std::size_t>(k) + 1] : shown.size();
        int y = inner.top() + padding_;
        for (qsizetype i = arrangement.firstBlock[static_cast<std::size_t>(k)]; i < end; ++i) {
            const int height = shown[i]->sizeHint().height();
            shown[i]->setGeometry(QRect(x + padding_, y, std::max(0, width - 2 * padding_), height));
            y += height + gap;
        }
        x += width + gap;
    }
    // Surplus panels shrink to nothing instead of being hidden, so their visibility flag stays
    // untouched.
    for (qsizetype k = columns; k < panels_.size(); ++k)
        if (panels_[k]) panels_[k]->setGeometry(QRect(inner.topLeft(), QSize(0, 0)));
}

void ColumnFlowLayout::invalidate() {
    cachedWidth_ = -1;
    QLayout::invalidate();
}

QList<QLayoutItem*> ColumnFlowLayout::Shown() const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.append(item);
    return shown;
}

ColumnFlowLayout::Arrangement ColumnFlowLayout::ArrangementFor(int width) const {
    const QList<QLayoutItem*> shown = Shown();
    const int count = static_cast<int>(shown.size());
    Arrangement best;
    if (count == 0) return best;
    std::vector<QSize> sizes;
    for (QLayoutItem* item : shown) sizes.push_back(item->sizeHint());
    const int gap = Gap();

    // Every way of cutting the blocks into columns in their order (a few dozen for a window's
    // worth of blocks in three columns).
    bool fits = false;
    std::vector<int> starts;
    const auto consider = [&] {
        Arrangement a;
        a.firstBlock = starts;
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const int end = k + 1 < starts.size() ? starts[k + 1] : count;
            int columnWidth = 0;
            // Starts at -gap because each block adds a gap, one too many: heights 20 and 30 with
            // gap 6 give -6 + 26 + 36 = 56.
            int columnHeight = -gap;
            for (int i = starts[k]; i < end; ++i) {
                columnWidth = std::max(columnWidth, sizes[static_cast<std::size_t>(i)].width());
                columnHeight += sizes[static_cast<std::size_t>(i)].height() + gap;
            }
            a.widths.push_back(columnWidth + 2 * padding_);
            a.width += columnWidth + 2 * padding_ + (k > 0 ? gap : 0);
            a.height = std::max(a.height, columnHeight + 2 * padding_);
        }
        if (a.width <= width) {
            // The first fit replaces any narrower stopgap that did not fit; on a full tie the
            // earlier candidate stays, which has no more columns.
            if (!fits || a.height < best.height || (a.height == best.height && a.width < best.width)) best = a;
            fits = true;
        } else if (!fits && (best.firstBlock.empty() || a.width < best.width)) {
            best = a;
        }
    };
    const std::function<void(int, int)> split = [&](int first, int columns) {
        starts.push_back(first);
        if (columns == 1) {
            consider();
        } else {
            // The upper bound leaves a block for each remaining column. Four blocks in three
            // columns give the starts 0,1,2, then 0,1,3, then 0,2,3.
            for (int next = first + 1; next <= count - (columns - 1); ++next) split(next, columns - 1);
        }
        starts.pop_back();
    };
    for (int columns = 1; columns <= std::min(maxColumns_, count); ++columns) split(0, columns);
    return best;
}

// Spacing can be negative when neither the layout nor the style sets one; it counts as 0 so blocks
// don't overlap.
int ColumnFlowLayout::Gap() const { return std::max(0, spacing()); }

}  // namespace varnex
