// The line to the module through libmodbus: its RTU master on a serial port, its TCP
// client to a gateway. Requests are the protocol's command texts; replies come back in
// the RTU shape the protocol's decoders read, whichever transport carried them.
#pragma once

#include "frame_codec.h"
#include "options.h"
#include "port_name.h"

#include <memory>
#include <string>

struct _modbus;

namespace cli {

struct ExchangeResult {
    enum Status { Ok, NoAnswer, Exception, LineFailed } status = NoAnswer;
    ByteArray block;       // Ok: address, function, data, CRC
    int exceptionCode = 0; // Exception
    std::string message;   // anything but Ok: one line, port and line setting named
    bool gone = false;     // LineFailed: the device went away (an adapter pulled)
    bool badCrc = false;   // NoAnswer: what came had a bad CRC
};

class ModbusLink {
public:
    ~ModbusLink();
    ModbusLink(const ModbusLink&) = delete;
    ModbusLink& operator=(const ModbusLink&) = delete;

    // Opens the port or connects to the gateway; none, with `error`, when it fails.
    static std::unique_ptr<ModbusLink> Open(const Options& o, std::string& error);

    // Sends the frame of a command text and waits for its answer, trying again on no
    // answer or a bad CRC as --retries says.
    ExchangeResult Exchange(const std::string& commandText);

    // "/dev/ttyUSB0 at 9600 8N1" or "the gateway 10.0.0.5:502".
    const std::string& where() const { return where_; }

private:
    ModbusLink(_modbus* ctx, Options o, std::string where, bool tcp);
    void Monitor(const char* label, const ByteArray& frame) const;

    _modbus* ctx_;
    Options o_;
    std::string where_;
    bool tcp_;
};

// The module's exception codes by name.
std::string ExceptionName(int code);

} // namespace cli
