#pragma once

#include <QMdiSubWindow>
#include <QString>

namespace varnex {

// The caption as the sub-window's title bar paints it at the window's present width: the
// whole caption, or the part left after the style shortened it to fit. Read from the style's
// own painting, so it holds for every style, font and set of title-bar buttons.
QString TitleBarShownCaption(QMdiSubWindow* sub);

// Whether the title bar shows the whole caption.
bool TitleBarShowsWholeCaption(QMdiSubWindow* sub);

// Widens the sub-window, where needed, to the narrowest width at which its title bar shows the
// whole caption. Where no sensible width does (a style that paints its caption otherwise than
// as text), the window keeps its width.
void WidenForCaption(QMdiSubWindow* sub);

}  // namespace varnex
