/*
 * Recognises Qt's xcb platform and writes the skip states into a window's _NET_WM_STATE property
 * through Xlib.
 */
#include "shell/window_hints.h"

#include <QGuiApplication>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace window_hints {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void SkipTaskbar(QWidget* window) {
    // Null when Qt runs on another platform, such as Wayland.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    Display* display = x11->display();
    Atom states[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                     XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    // Replace mode discards states already set. Format 32 takes an array of longs, which Atom
    // matches on 64-bit systems too.
    XChangeProperty(display, static_cast<::Window>(window->winId()),
                    XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 2);
    XFlush(display);
}

} // namespace window_hints
