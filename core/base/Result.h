#pragma once

#include <cstdint>

// The result of an interface operation: a signed 32-bit code. Functions that return one are
// marked [[nodiscard]] so that no failure is dropped silently.
using ResultCode = std::int32_t;

inline constexpr ResultCode kResultOk = 0; // success, yes
inline constexpr ResultCode kResultFalse = 1; // no, nothing done
inline constexpr ResultCode kInvalidArgument = 2;
inline constexpr ResultCode kNotImplemented = 3; // also: unknown method
inline constexpr ResultCode kOperationFailed = 4; // the operation failed (an internal error)
inline constexpr ResultCode kNotInitialized = 5; // the object is not ready for the call
inline constexpr ResultCode kNoInterface = -1; // the interface ID is not answered
