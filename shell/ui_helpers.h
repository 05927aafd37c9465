// Placement in twips (15 to a pixel at 96 dpi) and the SimSun font with its stand-ins.
#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace ui {

constexpr int Px(int twips) {
    return (twips + 7) / 15;
}

inline void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

// "宋体" in point size pt; SimSun is rarely installed on Linux, so CJK fonts stand in.
inline QFont SongFont(double pt, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                   QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

} // namespace ui
