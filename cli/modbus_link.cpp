#include "modbus_link.h"

#include "register_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <modbus.h>

namespace cli {

namespace {

// errno values of a device that has gone, or a connection that has.
bool Gone(int err) {
    return err == EIO || err == ENXIO || err == EBADF || err == ECONNRESET || err == EPIPE ||
           err == ENODEV;
}

// The length of an RTU answer from its first bytes, as libmodbus would take it.
int RtuAnswerLength(const std::uint8_t* rsp) {
    if (rsp[1] & 0x80)
        return 5; // address, function, exception code, CRC
    if (rsp[1] == protocol::kFnReadHolding)
        return 5 + rsp[2];
    return 8; // the echo of a write
}

constexpr const char* kBadCrc = "only answers with a bad CRC";

char ParityLetter(const std::string& p) {
    return p == "odd" ? 'O' : p == "even" ? 'E' : 'N';
}

std::string OpenError(const PortName& p, int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return p.shown + " does not exist: is the adapter plugged in? (ls /dev/serial/by-id/)";
    case EACCES:
    case EPERM:
        return "permission denied on " + p.shown +
               ": add yourself to the group dialout (sudo usermod -aG dialout \"$USER\"), "
               "then log out and in";
    case EBUSY:
        return p.shown + " is busy: another program has it open";
    default:
        return "cannot open " + p.shown + ": " + std::strerror(err);
    }
}

} // namespace

std::string ExceptionName(int code) {
    switch (code) {
    case 1:
        return "illegal function";
    case 2:
        return "illegal data address";
    case 3:
        return "illegal data value";
    case 4:
        return "slave device failure";
    case 5:
        return "acknowledge";
    case 6:
        return "slave device busy";
    default:
        return "exception " + std::to_string(code);
    }
}

ModbusLink::ModbusLink(_modbus* ctx, Options o, std::string where, bool tcp)
    : ctx_(ctx), o_(std::move(o)), where_(std::move(where)), tcp_(tcp) {}

ModbusLink::~ModbusLink() {
    modbus_close(ctx_);
    modbus_free(ctx_);
}

std::unique_ptr<ModbusLink> ModbusLink::Open(const Options& o, std::string& error) {
    const auto port = ResolvePort(o.port, error);
    if (!port)
        return nullptr;
    modbus_t* ctx = nullptr;
    std::string where;
    if (port->tcp) {
        const std::string service = std::to_string(port->tcpPort);
        ctx = modbus_new_tcp_pi(port->host.c_str(), service.c_str());
        where = "the gateway " + port->host + ":" + service;
    } else {
        ctx = modbus_new_rtu(port->device.c_str(), o.baud, ParityLetter(o.parity), 8, o.stopBits);
        where = port->shown + " at " + std::to_string(o.baud) + " 8" + ParityLetter(o.parity) +
                std::to_string(o.stopBits);
    }
    if (!ctx) {
        error = "cannot set up " + where + ": " + modbus_strerror(errno);
        return nullptr;
    }
    modbus_set_response_timeout(ctx, static_cast<std::uint32_t>(o.timeoutMs / 1000),
                                static_cast<std::uint32_t>(o.timeoutMs % 1000) * 1000);
    modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_NONE);
    if (modbus_connect(ctx) != 0) {
        const int err = errno;
        modbus_free(ctx);
        error = port->tcp ? "cannot reach " + where + ": " + std::strerror(err) +
                                " (is the gateway on and the address right?)"
                          : OpenError(*port, err);
        return nullptr;
    }
    if (!port->tcp) {
        if (o.rs485 && modbus_rtu_set_serial_mode(ctx, MODBUS_RTU_RS485) != 0) {
            error =
                "the driver of " + port->shown + " has no RS-485 mode: " + modbus_strerror(errno);
            modbus_close(ctx);
            modbus_free(ctx);
            return nullptr;
        }
        if (!o.rts.empty() &&
            modbus_rtu_set_rts(ctx, o.rts == "up" ? MODBUS_RTU_RTS_UP : MODBUS_RTU_RTS_DOWN) != 0) {
            error = "cannot toggle RTS on " + port->shown + ": " + modbus_strerror(errno);
            modbus_close(ctx);
            modbus_free(ctx);
            return nullptr;
        }
    }
    return std::unique_ptr<ModbusLink>(new ModbusLink(ctx, o, where, port->tcp));
}

void ModbusLink::Monitor(const char* label, const ByteArray& frame) const {
    if (o_.verbose)
        std::fprintf(stderr, "%s\n%s\n", label, GetHEXString(frame).c_str());
}

ExchangeResult ModbusLink::Exchange(const std::string& commandText) {
    ExchangeResult r;
    const auto request = GetByteArrForHexString(commandText);
    if (!request || request->size() < 2) {
        r.status = ExchangeResult::LineFailed;
        r.message = "internal: a command text that does not parse: " + commandText;
        return r;
    }
    const int station = (*request)[0];
    // libmodbus drops answers from any other station than its own; address 0 is
    // answered by whichever module is on the line.
    modbus_set_slave(ctx_, station == 0 ? MODBUS_BROADCAST_ADDRESS : station);
    const int header = modbus_get_header_length(ctx_);
    const int tries = 1 + o_.retries;
    std::string lastFault = "no answer";
    for (int attempt = 0; attempt < tries; ++attempt) {
        modbus_flush(ctx_);
        Monitor("发送: ", *CompleteFrame(commandText));
        if (modbus_send_raw_request(ctx_, request->data(), static_cast<int>(request->size())) < 0) {
            const int err = errno;
            r.status = ExchangeResult::LineFailed;
            r.gone = Gone(err);
            r.message = (r.gone ? "the line is gone (" + where_ + "): "
                                : "cannot send on " + where_ + ": ") +
                        std::string(modbus_strerror(err));
            return r;
        }
        std::uint8_t rsp[MODBUS_MAX_ADU_LENGTH] = {};
        int n = modbus_receive_confirmation(ctx_, rsp);
        if (n < 0 && Gone(errno)) {
            r.status = ExchangeResult::LineFailed;
            r.gone = true;
            r.message = "the line is gone (" + where_ + "): " + std::strerror(errno);
            return r;
        }
        if (n == 0 && station == 0 && !tcp_) {
            // libmodbus read the answer of the module behind address 0 but drops it, as it
            // comes from another station than 0; its CRC is checked here instead.
            n = RtuAnswerLength(rsp);
            if (!CheckCRC(ByteArray(rsp, rsp + n), n)) {
                lastFault = kBadCrc;
                continue;
            }
        }
        if (n <= header) {
            lastFault = n < 0 && errno == EMBBADCRC ? kBadCrc : "no answer";
            continue;
        }
        const int checksum = tcp_ ? 0 : 2;
        ByteArray block(rsp + header - 1, rsp + n - checksum);
        std::uint8_t lo = 0, hi = 0;
        GetCRC(block, static_cast<int>(block.size()), lo, hi);
        block.push_back(lo);
        block.push_back(hi);
        Monitor("接收: ", block);
        if (station != 0 && block[0] != station) {
            lastFault = "an answer from another station";
            continue;
        }
        if (block[1] == ((*request)[1] | 0x80)) {
            r.status = ExchangeResult::Exception;
            r.exceptionCode = block.size() > 3 ? block[2] : 0;
            r.message = "address " + std::to_string(station) + " on " + where_ +
                        " answered with an exception: " + ExceptionName(r.exceptionCode);
            return r;
        }
        r.status = ExchangeResult::Ok;
        r.block = std::move(block);
        return r;
    }
    r.status = ExchangeResult::NoAnswer;
    r.badCrc = lastFault == kBadCrc;
    r.message = lastFault + " from address " + std::to_string(station) + " on " + where_ +
                " within " + std::to_string(o_.timeoutMs) + " ms (" + std::to_string(tries) +
                (tries == 1 ? " try" : " tries") + "): check wiring, address and line settings";
    return r;
}

} // namespace cli
