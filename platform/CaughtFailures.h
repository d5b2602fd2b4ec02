#pragma once

#include "platform/PlatformApi.h"

namespace Platform {

// Where an exception caught at a dispatch point is reported: the main run loop's callbacks, the
// messenger's deliveries and the worker threads' jobs catch everything (one failing callback must
// not end the host's loop or a worker) and hand what they caught to the one reporter. `where`
// names the dispatch point ("main run loop", "messenger", "worker job"); `what` is the
// exception's text, or "unknown exception" for one that is not a std::exception. Both are
// borrowed for the call.
using CaughtFailureReporter = void (*)(const char* where, const char* what);

// Installs the reporter and answers the one it replaces; null restores the default, which writes
// one line to standard error. A module that installs its own restores the previous one before it
// unloads. Any thread.
PLATFORM_API CaughtFailureReporter setCaughtFailureReporter(CaughtFailureReporter reporter);

// Reports the exception being handled to the reporter; only inside a catch block. A reporter that
// throws is ignored.
PLATFORM_API void reportCaughtFailure(const char* where) noexcept;

} // namespace Platform
