#include "caption_frame.h"

#include <QPainter>

namespace {
constexpr int kCaptionLeft = 6; // border pixels left of the caption
constexpr int kCaptionPad = 2;  // border gap either side of the caption text
} // namespace

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

int CaptionFrame::borderTop() const {
    return title().isEmpty() ? 0 : fontMetrics().height() / 2;
}

void CaptionFrame::paintEvent(QPaintEvent* e) {
    (void)e;
    QPainter p(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // An etched line: shadow, with a light line one pixel inside it.
    const QRect border = rect().adjusted(0, borderTop(), -1, -1);
    p.setPen(palette().color(group, QPalette::Mid));
    p.drawRect(border.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(group, QPalette::Light));
    p.drawRect(border.adjusted(1, 1, 0, 0));
    if (title().isEmpty())
        return;
    const QFontMetrics fm = fontMetrics();
    const QRect caption(kCaptionLeft, 0, fm.horizontalAdvance(title()) + 2 * kCaptionPad,
                        fm.height());
    p.fillRect(caption, palette().brush(group, QPalette::Window));
    p.setPen(palette().color(group, QPalette::WindowText));
    p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
}
