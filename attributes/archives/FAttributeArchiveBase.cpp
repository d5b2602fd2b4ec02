#include "attributes/archives/FAttributeArchiveBase.h"

#include <atomic>

namespace {

std::atomic<IAttributeArchiveErrorReporter*> s_reporter = nullptr;

} // namespace

IAttributeArchiveErrorReporter* FAttributeArchiveBase::installErrorReporter(IAttributeArchiveErrorReporter* reporter)
{
    return s_reporter.exchange(reporter);
}

void FAttributeArchiveBase::restoreErrorReporter(IAttributeArchiveErrorReporter* saved)
{
    s_reporter.store(saved);
}

void FAttributeArchiveBase::reportError(std::int32_t code, const char* className)
{
    if (IAttributeArchiveErrorReporter* reporter = s_reporter.load())
        reporter->report(code, className);
}
