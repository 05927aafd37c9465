// What an operation that can fail gives back: its value, or the exit status and the
// message that the command prints at its edge. Nothing below a command prints an error.
#pragma once

#include "cli/exit_status.h"

#include <string>
#include <utility>
#include <variant>

namespace cli {

// A message of one or more lines, each printed as "tm60ctl: LINE"; nothing is printed
// for an empty one (a stop that was asked for says nothing).
struct Failure {
    int status = kUsage;
    std::string message;
};

template <class T, class E = Failure> class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(E failure) : v_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& operator*() { return std::get<0>(v_); }
    const T& operator*() const { return std::get<0>(v_); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    const E& failure() const { return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

// An operation that gives back nothing but may fail.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Failure failure) : failed_(true), failure_(std::move(failure)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return failure_; }
    // The exit status: kDone, or the failure's.
    int code() const { return failed_ ? failure_.status : kDone; }

private:
    bool failed_ = false;
    Failure failure_;
};

// At a command's edge: prints the failure's lines on stderr, returns its status.
int Report(const Failure& failure);
int Report(const Status& status);

} // namespace cli
