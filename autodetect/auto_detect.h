// cAutoComm: the scan over serial ports and baud rates.
#pragma once

#include <QObject>

class cAutoComm : public QObject {
    Q_OBJECT
public:
    explicit cAutoComm(QObject* parent = nullptr) : QObject(parent) {}
};
