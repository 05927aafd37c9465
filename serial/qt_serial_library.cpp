#include "serial/qt_serial_library.h"

#include "serial/line_tables.h"
#include "serial/ports/port_table.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSerialPort>
#include <algorithm>
#include <array>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

Q_LOGGING_CATEGORY(lcSerial, "tm60.serial", QtWarningMsg)

struct QtSerialLibrary::OpenPort {
    QSerialPort serial;
    int writeTimeoutMs = 100;
    // A pseudo-terminal has no modem-control lines and no parity bits on a wire.
    bool pseudoTerminal = false;
    // The device went away (adapter pulled, far end of a pty closed); the port number
    // stays taken until it is closed, and then it can be opened again.
    bool lost = false;
};

namespace {

bool IsPseudoTerminal(const QString& path) {
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Unix98 pty slaves use the majors 136 to 143.
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// What a pseudo-terminal cannot take counts as applied; on a real port a refused
// setting is a failure.
template <typename Port> bool Applied(Port& p, bool ok) {
    if (!ok)
        p.serial.clearError();
    return ok || p.pseudoTerminal;
}

} // namespace

void QtSerialLibrary::OnPortError(OpenPort& p, int error) {
    // A device that has gone reads as end-of-file or fails for good; Qt keeps its read
    // notifier armed on a read error, which would spin the event loop.
    if (p.lost || (error != QSerialPort::ReadError && error != QSerialPort::ResourceError))
        return;
    p.lost = true;
    qCInfo(lcSerial) << p.serial.portName() << "is gone:" << p.serial.errorString();
    // Not from inside Qt's own read handler: on the next pass of the event loop.
    QMetaObject::invokeMethod(
        &p.serial, [&p] { p.serial.close(); }, Qt::QueuedConnection);
}

QtSerialLibrary::QtSerialLibrary() : QtSerialLibrary(DefaultPortTable()) {}

QtSerialLibrary::QtSerialLibrary(QStringList portTable) : table_(std::move(portTable)) {}

QtSerialLibrary::~QtSerialLibrary() = default;

QStringList QtSerialLibrary::DefaultPortTable() {
    const PortTable table = PortTable::FromEnvironment();
    QStringList names;
    for (const std::string& entry : table.entries())
        names.append(QString::fromStdString(entry));
    return names;
}

QString QtSerialLibrary::DevicePath(int port) const {
    if (port < 1 || port > table_.size())
        return {};
    return table_.at(port - 1).trimmed();
}

QtSerialLibrary::OpenPort* QtSerialLibrary::Find(int port) {
    const auto it = open_.find(port);
    return it == open_.end() ? nullptr : it->second.get();
}

int QtSerialLibrary::sio_open(int port) {
    const QString path = DevicePath(port);
    if (path.isEmpty())
        return sio::SIO_BADPORT;
    if (Find(port))
        return sio::SIO_OPENFAIL;
    auto entry = std::make_unique<OpenPort>();
    entry->serial.setPortName(path);
    if (!entry->serial.open(QIODevice::ReadWrite)) {
        qCInfo(lcSerial) << "COM" << port << path
                         << "does not open:" << entry->serial.errorString();
        return sio::SIO_OPENFAIL;
    }
    OpenPort* raw = entry.get();
    QObject::connect(&raw->serial, &QSerialPort::errorOccurred, &raw->serial,
                     [raw](QSerialPort::SerialPortError e) { OnPortError(*raw, e); });
    entry->pseudoTerminal = IsPseudoTerminal(path);
    open_[port] = std::move(entry);
    return 0;
}

int QtSerialLibrary::sio_close(int port) {
    const auto it = open_.find(port);
    if (it == open_.end())
        return sio::SIO_BADPORT;
    it->second->serial.close();
    open_.erase(it);
    return 0;
}

int QtSerialLibrary::sio_ioctl(int port, int baud, int mode) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    const int rate = line::CodeToBaud(baud);
    if (rate <= 0)
        return sio::SIO_BADPARM;
    // In the order of line::kModeParities.
    constexpr std::array<QSerialPort::Parity, 5> kParities{
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    const int parityIndex = line::ParityIndex(mode);
    if (parityIndex < 0)
        return sio::SIO_BADPARM;
    const QSerialPort::Parity parity = kParities[static_cast<std::size_t>(parityIndex)];
    const auto dataBits = static_cast<QSerialPort::DataBits>(5 + (mode & sio::BIT_MASK));
    const QSerialPort::StopBits stopBits =
        (mode & sio::STOP_2) ? QSerialPort::TwoStop : QSerialPort::OneStop;
    QSerialPort& s = p->serial;
    if (!s.setBaudRate(rate) || !Applied(*p, s.setDataBits(dataBits)) ||
        !Applied(*p, s.setParity(parity)) || !Applied(*p, s.setStopBits(stopBits))) {
        qCInfo(lcSerial) << s.portName() << "refused" << rate << "baud, mode" << mode << ":"
                         << s.errorString();
        s.clearError();
        return sio::SIO_BADPARM;
    }
    return 0;
}

int QtSerialLibrary::sio_flowctrl(int port, int mode) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
    if (mode & sio::FLOW_HW)
        flow = QSerialPort::HardwareControl;
    else if (mode & sio::FLOW_SW)
        flow = QSerialPort::SoftwareControl;
    if (!p->serial.setFlowControl(flow)) {
        p->serial.clearError();
        return sio::SIO_BADPARM;
    }
    return 0;
}

int QtSerialLibrary::sio_DTR(int port, int mode) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    return Applied(*p, p->serial.setDataTerminalReady(mode != 0)) ? 0 : sio::SIO_BADPARM;
}

int QtSerialLibrary::sio_RTS(int port, int mode) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    return Applied(*p, p->serial.setRequestToSend(mode != 0)) ? 0 : sio::SIO_BADPARM;
}

int QtSerialLibrary::sio_getbaud(int port) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    return static_cast<int>(p->serial.baudRate());
}

int QtSerialLibrary::sio_SetWriteTimeouts(int port, int timeoutMs) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    p->writeTimeoutMs = timeoutMs;
    return 0;
}

int QtSerialLibrary::sio_GetWriteTimeouts(int port, int& timeoutMs) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    timeoutMs = p->writeTimeoutMs;
    return 0;
}

int QtSerialLibrary::sio_write(int port, const char* buf, int len) {
    OpenPort* p = Find(port);
    if (!p || len < 0)
        return sio::SIO_BADPORT;
    if (p->lost)
        return sio::SIO_WRITEFAIL;
    QSerialPort& s = p->serial;
    const qint64 queued = s.write(buf, len);
    if (queued < 0) {
        s.clearError();
        return sio::SIO_WRITEFAIL;
    }
    QDeadlineTimer deadline(std::max(p->writeTimeoutMs, 1));
    while (s.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!s.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
    }
    const qint64 pending = s.bytesToWrite();
    if (pending > 0) {
        // What did not go out within the time-out is dropped, not sent later.
        s.clear(QSerialPort::Output);
        s.clearError();
        return static_cast<int>(queued - pending);
    }
    return static_cast<int>(queued);
}

int QtSerialLibrary::sio_read(int port, char* buf, int len) {
    OpenPort* p = Find(port);
    if (!p || len <= 0)
        return sio::SIO_BADPORT;
    if (p->lost)
        return 0;
    const qint64 n = p->serial.read(buf, len);
    return n < 0 ? 0 : static_cast<int>(n);
}
