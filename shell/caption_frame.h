// A frame whose caption sits across its border line, the border at the caption's middle.
// Qt's styles put the border below the caption, where controls placed just under the
// frame's top edge would sit on it.
#pragma once

#include <QGroupBox>

class CaptionFrame : public QGroupBox {
    Q_OBJECT
public:
    CaptionFrame(const QString& caption, QWidget* parent = nullptr);

    // The y of the border's top line, in the frame's coordinates.
    int borderTop() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};
