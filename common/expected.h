// A value, or the error that kept it from being made: how every layer below
// the programs' front ends reports a failure. Only a front end (tolvane's
// driver, a tool's main) turns an error into a message and an exit code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "common/check.h"

namespace tv {

// What kind of failure an error is, for a caller that acts on it: a file
// that is not a regular file (a directory, FIFO or device), a failure of
// the system below that stops the program with a run-time error number,
// a job stopped by the person or the program that runs it, or any other.
enum class ErrorKind : uint8_t { kOther, kNotRegularFile, kRunTime, kCancelled };

// What went wrong, in words for the user. `run_time_error` is the number of
// a run-time error (a disk read error, 100, for instance) when the program
// is to stop with that number (kind kRunTime); 0 for an error it reports in
// words alone.
struct Error {
  std::string message;
  int run_time_error = 0;
  ErrorKind kind = ErrorKind::kOther;
};

// A run-time error `number` of `what` (the detail shown with it).
inline Error RunTimeError(int number, std::string what) {
  return {std::move(what), number, ErrorKind::kRunTime};
}

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : data_(std::move(value)) {}
  Expected(Error error) : data_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(data_); }
  explicit operator bool() const { return ok(); }

  // The value; asking for it when there is none is a fault of the program,
  // caught in every build.
  T& value() {
    TV_CHECK(ok(), "the value of a failed Expected");
    return *std::get_if<T>(&data_);
  }
  const T& value() const {
    TV_CHECK(ok(), "the value of a failed Expected");
    return *std::get_if<T>(&data_);
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& failure() const {
    TV_CHECK(!ok(), "the error of an Expected that holds a value");
    return *std::get_if<Error>(&data_);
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
    TV_CHECK(!ok_, "the error of a Status that is success");
    return error_;
  }
  const std::string& error() const { return failure().message; }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Expected<void>;

}  // namespace tv
