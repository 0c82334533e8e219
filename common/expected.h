// A value, or the error that kept it from being made: how every layer below
// the programs' front ends reports a failure. Only a front end (tolvane's
// driver, a tool's main) turns an error into a message and an exit code.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tv {

// What went wrong, in words for the user. `run_time_error` is the number of
// a run-time error (a disk read error, 100, for instance) when the program
// is to stop with that number; 0 for an error it reports in words alone.
struct Error {
  std::string message;
  int run_time_error = 0;
};

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : data_(std::move(value)) {}
  Expected(Error error) : data_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(data_); }
  explicit operator bool() const { return ok(); }

  T& value() {
    assert(ok());
    return std::get<T>(data_);
  }
  const T& value() const {
    assert(ok());
    return std::get<T>(data_);
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& failure() const {
    assert(!ok());
    return std::get<Error>(data_);
  }
  const std::string& error() const { return failure().message; }

 private:
  std::variant<T, Error> data_;
};

// Success without a value, or an error.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& failure() const {
    assert(!ok_);
    return error_;
  }
  const std::string& error() const { return failure().message; }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Expected<void>;

}  // namespace tv
