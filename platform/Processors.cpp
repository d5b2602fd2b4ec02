/*
 * Each count comes from its own sysconf call; a negative, zero or over-large answer becomes 0, and
 * the range is checked before the value is narrowed.
 */
#include "platform/Processors.h"

#include <limits>
#include <unistd.h>

namespace Platform {

namespace {

std::int32_t countOf(int name)
{
    const long count = sysconf(name);
    return count > 0 && count <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(count) : 0;
}

} // namespace

ProcessorCounts getProcessorCounts()
{
    return { countOf(_SC_NPROCESSORS_CONF), countOf(_SC_NPROCESSORS_ONLN) };
}

} // namespace Platform
