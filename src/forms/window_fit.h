#pragma once

#include <QScrollArea>
#include <QSize>
#include <QWidget>

namespace varnex {

// A scroll area that asks for the whole of its contents: its size hint is theirs, and its
// height follows its width as theirs does. A window sized by its hints shows them whole; where
// its room is too small, they scroll. The contents are resized with the area, and the vertical
// scroll bar shows exactly when they are too high at the area's full width (contents that
// rearrange to the width could need a bar only because the bar took its width).
class ContentsScrollArea : public QScrollArea {
public:
    explicit ContentsScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    // A change of the contents' hint changes this area's: its layout hears of it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ChooseVerticalBar();
};

// Brings every layout in `window` up to date with its widgets' size hints now. A change of a
// hint (a caption set, a box hidden) reaches the layouts above only as the event loop passes
// it on, one level at a time; a window measured before that would be measured by the old
// hints.
void RefreshSizeHints(QWidget* window);

// The size at which `window` fits a room of the given size: its present size where that
// fits. Else no wider than now or than the room, and
// - a window whose height follows its width (contents that rearrange, in a scroll area): as
//   high as it needs at that width where the room allows, else as high as the room with its
//   contents scrolling up and down beside a vertical scroll bar (as much wider as the bar
//   takes, where the room allows); then no wider than the narrowest width at which it is as
//   low;
// - any other window: no higher than the room.
// Never smaller than the window's minimum size: what does not fit then is scrolled to in the
// room.
QSize SizeWithinRoom(const QWidget& window, QSize room);

}  // namespace varnex
