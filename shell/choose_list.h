// A choose-only drop-down list that the mouse wheel changes only while it has the
// keyboard focus: a wheel turned over a list on its way elsewhere is no pick.
#pragma once

#include <QComboBox>

class ChooseList : public QComboBox {
    Q_OBJECT
public:
    explicit ChooseList(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* e) override;
};
