/*
 * Reports that X11 is absent and turns SkipTaskbar into a no-op.
 */
#include "shell/window_hints.h"

namespace window_hints {

bool OnX11() {
    return false;
}

void SkipTaskbar(QWidget*) {}

} // namespace window_hints
