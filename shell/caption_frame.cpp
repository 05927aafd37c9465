#include "shell/caption_frame.h"

#include <QPainter>
#include <algorithm>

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
    // An etched line: shadow, with a light line one pixel inside it, drawn on whole device
    // pixels. A one-pixel pen scaled by 1.25 or 1.5 (120 or 144 dpi) covers one or two
    // pixels by where it falls, which doubled some of the lines. The painter's device
    // transform holds the scale and where the frame falls on the device.
    const QTransform device = p.deviceTransform();
    const qreal ratio = device.m11();
    const QPointF origin = device.map(QPointF(0, 0));
    const auto pixels = [&](qreal logical, qreal from) {
        return qRound(from + logical * ratio) - qRound(from);
    };
    const int line = std::max(1, static_cast<int>(ratio));
    const int right = pixels(width(), origin.x()) - 1;
    const int bottom = pixels(height(), origin.y()) - 1;
    const int top = pixels(borderTop(), origin.y());
    p.save();
    p.setWorldTransform(QTransform(1 / ratio, 0, 0, 1 / ratio,
                                   (qRound(origin.x()) - origin.x()) / ratio,
                                   (qRound(origin.y()) - origin.y()) / ratio));
    // The outline of [left, r] x [t, b], `line` pixels thick.
    const auto outline = [&](int left, int t, int r, int b, const QColor& color) {
        p.fillRect(left, t, r - left + 1, line, color);
        p.fillRect(left, b - line + 1, r - left + 1, line, color);
        p.fillRect(left, t, line, b - t + 1, color);
        p.fillRect(r - line + 1, t, line, b - t + 1, color);
    };
    outline(0, top, right - line, bottom - line, palette().color(group, QPalette::Mid));
    outline(line, top + line, right, bottom, palette().color(group, QPalette::Light));
    p.restore();
    if (title().isEmpty())
        return;
    const QFontMetrics fm = fontMetrics();
    const QRect caption(kCaptionLeft, 0, fm.horizontalAdvance(title()) + 2 * kCaptionPad,
                        fm.height());
    p.fillRect(caption, palette().brush(group, QPalette::Window));
    p.setPen(palette().color(group, QPalette::WindowText));
    p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
}
