// Window-manager hints that Qt has no call for.
#pragma once

class QWidget;

namespace window_hints {

// True when the program runs on X11, where they apply.
bool OnX11();

// Asks the task bar and the pager to leave the window out. Call after the native window
// exists and before it is first shown; Qt merges its own states into these.
void SkipTaskbar(QWidget* window);

} // namespace window_hints
