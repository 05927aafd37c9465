// Where a fixed-size window goes on the screen: centred on the screen's available area
// (the screen less the task bar), inside it where it fits. Where it does not fit (a
// small screen at 120 or 144 dpi), its top-left corner and with it the title bar stay on
// the area, and the rest runs off to the right or the bottom.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace window_place {

// The top-left of a window's frame of size `frame` on the available `area`.
QPoint Inside(const QRect& area, const QSize& frame);

// Moves the top-level `window` (not yet shown) so by its primary screen's available area,
// its frame included where the platform tells the frame before the window is shown.
void OnScreen(QWidget& window);

} // namespace window_place
