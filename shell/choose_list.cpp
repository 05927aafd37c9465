#include "shell/choose_list.h"

#include <QWheelEvent>

ChooseList::ChooseList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Qt's default, WheelFocus, would let the wheel take the focus and then the pick.
    setFocusPolicy(Qt::StrongFocus);
}

void ChooseList::wheelEvent(QWheelEvent* e) {
    if (!hasFocus()) {
        e->ignore(); // the parent may scroll instead
        return;
    }
    QComboBox::wheelEvent(e);
}
