#include "platform/CaughtFailures.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace Platform {

namespace {

void writeToStandardError(const char* where, const char* what)
{
    std::fprintf(stderr, "an exception escaped the %s: %s\n", where, what);
}

// The platform library outlives every module; constant-initialised.
constinit std::atomic<CaughtFailureReporter> g_reporter { nullptr };

} // namespace

CaughtFailureReporter setCaughtFailureReporter(CaughtFailureReporter reporter)
{
    return g_reporter.exchange(reporter);
}

void reportCaughtFailure(const char* where) noexcept
{
    const char* what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& failure) {
        what = failure.what(); // the caught object lives until the caller's handler ends
    } catch (...) { }
    const CaughtFailureReporter reporter = g_reporter.load();
    try {
        (reporter ? reporter : &writeToStandardError)(where ? where : "", what ? what : "");
    } catch (...) {
        // Nothing is left to report a reporter's own failure to.
    }
}

} // namespace Platform
