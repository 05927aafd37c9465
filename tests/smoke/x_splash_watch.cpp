// Follows the start of the window under a window manager, from the window manager's own
// properties: every change of the stacking order or of the active window while the
// splash and the main window are both managed is a look, and records whether the main
// window was active and in front. One process woken by the X server's events, so that a
// loaded machine, which slows a loop of forked xprop calls, cannot miss the half second
// in which both windows are up.
// Usage: x-splash-watch SPLASH_TITLE MAIN_TITLE_PREFIX SECONDS
// Prints, once the splash has come and gone: "looks N", "last front" or "last behind
// or inactive (...)", "main ID", and "active-after front" or "active-after other" (after
// at most 2 s more); exits 1 when the splash never came or never went within SECONDS.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/select.h>
#include <vector>

namespace {

Display* display = nullptr;

std::vector<Window> WindowList(Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> out;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        out.assign(ids, ids + count);
    }
    if (data)
        XFree(data);
    return out;
}

std::string Title(Window w) {
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return title;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0; // a window that went between the list and the look
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: x-splash-watch SPLASH_TITLE MAIN_TITLE_PREFIX SECONDS\n");
        return 2;
    }
    const std::string splashTitle = argv[1], mainPrefix = argv[2];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x-splash-watch: no display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Atom stackingAtom = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    const Atom activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XSync(display, False);

    std::map<Window, std::string> titles; // a window's title, read once it is set
    bool splashSeen = false;
    int looks = 0;
    std::string last;
    Window main = None;
    bool gone = false;
    std::chrono::steady_clock::time_point settle{};
    for (;;) {
        // Look now, then at every change of the root window's properties.
        const std::vector<Window> stacking = WindowList(stackingAtom);
        const std::vector<Window> active = WindowList(activeAtom);
        Window splash = None;
        int splashAt = -1, mainAt = -1;
        for (int i = 0; i < static_cast<int>(stacking.size()); ++i) {
            std::string& t = titles[stacking[i]];
            if (t.empty())
                t = Title(stacking[i]);
            if (t == splashTitle) {
                splash = stacking[i];
                splashAt = i;
            } else if (t.compare(0, mainPrefix.size(), mainPrefix) == 0) {
                main = stacking[i];
                mainAt = i;
            }
        }
        const bool mainActive = main != None && !active.empty() && active[0] == main;
        if (splash != None) {
            splashSeen = true;
            if (mainAt >= 0) {
                ++looks;
                char state[160];
                std::snprintf(state, sizeof state,
                              "behind or inactive (main 0x%lx at %d, splash at %d, active 0x%lx)",
                              main, mainAt, splashAt, active.empty() ? 0UL : active[0]);
                last = mainAt > splashAt && mainActive ? "front" : state;
            }
        } else if (splashSeen) {
            // Gone: the main window is, or within a moment becomes, the active window.
            if (!gone)
                settle = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            gone = true;
            if (mainActive || std::chrono::steady_clock::now() >= settle) {
                std::printf("looks %d\nlast %s\nmain 0x%lx\nactive-after %s\n", looks, last.c_str(),
                            main, mainActive ? "front" : "other");
                return 0;
            }
        }
        // Wait for the next event, or give up at the deadline.
        while (XPending(display) == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) {
                std::printf(splashSeen ? "the splash did not close\n" : "no splash\n");
                return 1;
            }
            if (gone && now >= settle)
                break;
            const int fd = ConnectionNumber(display);
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(fd, &fds);
            timeval tv{0, 100000};
            select(fd + 1, &fds, nullptr, nullptr, &tv);
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
}
