#include "shell/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace window_place {

namespace {

int Along(int start, int length, int size) {
    if (size >= length)
        return start;
    return start + (length - size) / 2;
}

} // namespace

QPoint Inside(const QRect& area, const QSize& frame) {
    return {Along(area.left(), area.width(), frame.width()),
            Along(area.top(), area.height(), frame.height())};
}

void OnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QMargins margins;
#ifdef Q_OS_WIN
    // Made before it is shown, a native window knows its frame there; an X11 window
    // learns it from the window manager only once mapped, so none is made early there.
    window.winId();
#endif
    if (const QWindow* handle = window.windowHandle())
        margins = handle->frameMargins();
    const QSize frame = window.size().grownBy(margins);
    // QWidget::move places a window's frame.
    window.move(Inside(screen->availableGeometry(), frame));
}

} // namespace window_place
