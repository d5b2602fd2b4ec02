/*
 * Measures output by moving a position and keeping the highest one reached as the size, while the
 * bytes themselves are dropped. Writes and seeks both feed that size, so seeking ahead counts as
 * if the gap were filled.
 */
#include "files/streams/FStreamCounter.h"

#include "core/streaming/SeekMode.h"
#include "files/detail/SaturatingAdd.h"

#include <algorithm>
#include <limits>

std::int32_t FStreamCounter::getSize() const
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(m_size, std::numeric_limits<std::int32_t>::max()));
}

IPtr<CmObject> FStreamCounter::clone() const
{
    return adopt(new FStreamCounter(*this));
}

void FStreamCounter::rewind()
{
    m_position = 0;
    // Cleared too, unlike with seek(0, kSeekFromStart), which keeps the highest position.
    m_size = 0;
}

std::int64_t FStreamCounter::readRaw(void*, std::int32_t)
{
    return 0;
}

std::int64_t FStreamCounter::writeRaw(const void*, std::int32_t count)
{
    if (count < 0)
        return -1;
    m_position = Files::detail::saturatingAdd(m_position, count);
    m_size = std::max(m_size, m_position);
    return count;
}

std::int64_t FStreamCounter::seek(std::int64_t position, std::int32_t mode)
{
    switch (mode) {
    case kSeekFromStart:
        m_position = position;
        break;
    case kSeekFromCurrent:
        m_position = Files::detail::saturatingAdd(m_position, position);
        break;
    case kSeekFromEnd:
        // The offset is subtracted: with size 100, 10 leads to 90 and -10 to 110, which also
        // raises the size. The smallest int64 cannot be negated, so it goes straight to the upper
        // limit.
        m_position = position == std::numeric_limits<std::int64_t>::min()
            ? std::numeric_limits<std::int64_t>::max()
            : Files::detail::saturatingAdd(m_size, -position);
        break;
    default:
        return -1;
    }
    m_position = std::max<std::int64_t>(m_position, 0);
    m_size = std::max(m_size, m_position);
    return m_position;
}
