// The serial library over Qt SerialPort. COMn is entry n of the port table (port_table.h).
#pragma once

#include "serial/serial_library.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QSerialPort;

class QtSerialLibrary : public SerialLibrary {
public:
    QtSerialLibrary();
    explicit QtSerialLibrary(QStringList portTable);
    ~QtSerialLibrary() override;

    // Port table from TM60_PORTS, or from the system's devices when it is unset.
    static QStringList DefaultPortTable();
    // Device path of COMn, empty when the number has no device.
    QString DevicePath(int port) const;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    int sio_getbaud(int port) override;
    int sio_SetWriteTimeouts(int port, int timeoutMs) override;
    int sio_GetWriteTimeouts(int port, int& timeoutMs) override;
    int sio_write(int port, const char* buf, int len) override;
    int sio_read(int port, char* buf, int len) override;

private:
    struct OpenPort;
    OpenPort* Find(int port);
    static void OnPortError(OpenPort& p, int error);

    QStringList table_;
    std::map<int, std::unique_ptr<OpenPort>> open_;
};
