/*
 * Manages one malloc block together with its allocated size and a fill size that serves as both
 * append position and read cursor. Appending, inserting and copying within the block first go
 * through reserve, which rounds the need up to the growth step and leaves the resizing to setSize.
 * Whole blocks change hands through adopt, which frees the old one. The code relies on the fill
 * size never passing the allocated size, and on a nonzero size meaning that memory is present.
 */
#include "core/memory/Buffer.h"

#include "core/text/String.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Zero is answered without calling malloc, whose result for a size of 0 may be null or a unique
// pointer depending on the library.
std::uint8_t* allocate(std::uint32_t size)
{
    return size == 0 ? nullptr : static_cast<std::uint8_t*>(std::malloc(size));
}

} // namespace

Buffer::Buffer(std::uint32_t size, std::uint8_t fillByte)
    : Buffer(size)
{
    fill(fillByte);
}

// m_memory is initialised before m_size because it is declared first, so the size can depend on
// whether the allocation succeeded. Reordering the members would break this.
Buffer::Buffer(std::uint32_t size)
    : m_memory(allocate(size))
    , m_size(m_memory ? size : 0)
{ }

Buffer::Buffer(const void* bytes, std::uint32_t size)
    : Buffer(bytes ? size : 0)
{
    if (m_memory) {
        std::memcpy(m_memory, bytes, m_size);
        m_fillSize = m_size;
    }
}

Buffer::Buffer(const Buffer& other)
    : Buffer(other.m_size)
{
    if (m_memory) {
        std::memcpy(m_memory, other.m_memory, m_size);
        m_fillSize = other.m_fillSize;
    }
    m_growthStep = other.m_growthStep;
}

Buffer& Buffer::operator=(const Buffer& other)
{
    static_cast<void>(assign(other));
    return *this;
}

Buffer::~Buffer()
{
    std::free(m_memory);
}

// setSize is the one step that can fail and it runs before anything is copied, so a refusal leaves
// content, fill size and growth step alone.
bool Buffer::assign(const Buffer& other)
{
    if (this == &other)
        return true;
    if (!setSize(other.m_size))
        return false;
    if (m_size > 0)
        std::memcpy(m_memory, other.m_memory, m_size);
    m_fillSize = other.m_fillSize;
    m_growthStep = other.m_growthStep;
    return true;
}

void Buffer::take(Buffer& other)
{
    // Without this test, adopt would free the very block it is about to keep.
    if (this == &other)
        return;
    adopt(other.m_memory, other.m_size, other.m_fillSize);
    other.m_memory = nullptr;
    other.m_size = 0;
    other.m_fillSize = 0;
}

void* Buffer::detachBuffer()
{
    void* memory = m_memory;
    m_memory = nullptr;
    m_size = 0;
    m_fillSize = 0;
    return memory;
}

void Buffer::adopt(std::uint8_t* memory, std::uint32_t size, std::uint32_t fillSize)
{
    std::free(m_memory);
    m_memory = memory;
    m_size = size;
    m_fillSize = fillSize;
}

bool Buffer::setSize(std::uint32_t size)
{
    if (size == m_size)
        return true;
    // Handled apart because realloc with size 0 does not behave the same everywhere; adopt frees
    // the block and resets both sizes.
    if (size == 0) {
        adopt(nullptr, 0, 0);
        return true;
    }
    // On failure the old memory stays: a refused size never costs the content.
    auto* resized = static_cast<std::uint8_t*>(std::realloc(m_memory, size));
    if (resized == nullptr)
        return false;
    m_memory = resized;
    m_size = size;
    // Shrinking from 100 to 40 bytes with 60 in use clips the fill size to 40; growing leaves it
    // unchanged.
    m_fillSize = std::min(m_fillSize, size);
    return true;
}

bool Buffer::grow(std::uint32_t size)
{
    return size <= m_size || reserve(size);
}

bool Buffer::reserve(std::uint64_t needed)
{
    if (needed <= m_size)
        return true;
    if (m_growthStep == 0)
        m_growthStep = kDefaultGrowthStep;
    // Rounds up in 64 bits so the sum cannot wrap before the limit is checked: 5000 needed with a
    // step of 4096 gives 9095 / 4096 = 2 steps, or 8192 bytes.
    const std::uint64_t rounded = (needed + m_growthStep - 1) / m_growthStep * m_growthStep;
    return rounded <= kMaxSize && setSize(static_cast<std::uint32_t>(rounded));
}

bool Buffer::setFillSize(std::uint32_t count)
{
    if (count > m_size)
        return false;
    m_fillSize = count;
    return true;
}

bool Buffer::trimToFill()
{
    if (m_fillSize < m_size)
        static_cast<void>(setSize(m_fillSize)); // a refused shrink keeps the larger memory, which does no harm
    return true;
}

bool Buffer::put(const void* bytes, std::uint32_t count)
{
    if (bytes == nullptr)
        return false;
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    const auto address = reinterpret_cast<std::uintptr_t>(source);
    const auto start = reinterpret_cast<std::uintptr_t>(m_memory);
    // Detects a source inside this buffer and keeps its offset, since reserve may move the block
    // and leave the pointer dangling. The addresses are compared as integers because ordering
    // pointers into unrelated blocks is not defined by the language.
    const bool own = m_memory && address >= start && address < start + m_size;
    const std::size_t ownOffset = own ? address - start : 0;
    if (!reserve(std::uint64_t(m_fillSize) + count))
        return false;
    if (own)
        source = m_memory + ownOffset; // growing may have moved the memory
    // memmove, since a source in this buffer may overlap the bytes being written at the fill size.
    if (count > 0)
        std::memmove(m_memory + m_fillSize, source, count);
    m_fillSize += count;
    return true;
}

bool Buffer::put(std::uint8_t byte)
{
    return put(&byte, 1);
}

bool Buffer::put(char16_t unit)
{
    return put(&unit, sizeof unit);
}

bool Buffer::put(const char* text)
{
    if (text == nullptr)
        return false;
    const std::size_t length = std::strlen(text);
    return length <= kMaxSize && put(text, static_cast<std::uint32_t>(length));
}

bool Buffer::put(const char16_t* text)
{
    if (text == nullptr)
        return false;
    const std::size_t bytes = std::char_traits<char16_t>::length(text) * sizeof(char16_t);
    return bytes <= kMaxSize && put(text, static_cast<std::uint32_t>(bytes));
}

bool Buffer::put(const ConstString& text)
{
    String wide(text);
    const char16_t* units = wide.text16();
    // Counts the terminator too, so "ab" appends 6 bytes. The length is measured up to the first
    // zero unit.
    const std::size_t bytes = (std::char_traits<char16_t>::length(units) + 1) * sizeof(char16_t);
    return bytes <= kMaxSize && put(units, static_cast<std::uint32_t>(bytes));
}

bool Buffer::prepend(const char* text)
{
    return prependText(text, text ? std::strlen(text) : 0);
}

bool Buffer::prepend(const char16_t* text)
{
    return prependText(text, text ? std::char_traits<char16_t>::length(text) * sizeof(char16_t) : 0);
}

bool Buffer::prependText(const void* text, std::size_t bytes)
{
    if (bytes == 0 || bytes > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return false;
    if (!shiftAt(0, static_cast<std::int32_t>(bytes)))
        return false;
    std::memcpy(m_memory, text, bytes);
    return true;
}

bool Buffer::prepend(std::uint8_t byte)
{
    if (!shiftAt(0, 1))
        return false;
    m_memory[0] = byte;
    return true;
}

bool Buffer::prepend(char16_t unit)
{
    if (!shiftAt(0, sizeof unit))
        return false;
    std::memcpy(m_memory, &unit, sizeof unit);
    return true;
}

bool Buffer::shiftAt(std::uint32_t position, std::int32_t count)
{
    // Opening a gap of 3 at position 4 with 10 bytes in use moves bytes 4 to 9 to 7 to 12 and
    // makes the fill size 13. The gap keeps its old bytes until the caller overwrites them.
    if (count > 0) {
        if (!reserve(std::uint64_t(m_fillSize) + std::uint32_t(count)))
            return false;
        if (position < m_fillSize)
            std::memmove(m_memory + position + count, m_memory + position, m_fillSize - position);
        m_fillSize += std::uint32_t(count);
        return true;
    }
    // Widened before negating, because the lowest 32-bit value has no positive counterpart.
    // Removing 3 bytes at position 4 of 10 moves bytes 7 to 9 down to 4 and leaves a fill size of
    // 7.
    const std::uint64_t removed = std::uint64_t(-std::int64_t(count));
    if (std::uint64_t(position) + removed > m_fillSize)
        return false;
    if (removed > 0)
        std::memmove(m_memory + position, m_memory + position + removed, m_fillSize - position - removed);
    m_fillSize -= std::uint32_t(removed);
    return true;
}

void Buffer::shift(std::int32_t count, std::uint8_t fillByte)
{
    const std::uint64_t distance = count < 0 ? std::uint64_t(-std::int64_t(count)) : std::uint64_t(count);
    // Nothing survives a shift this long. An empty buffer also ends here, as its size of 0 is
    // never above the distance, so the moves below always have memory to work on.
    if (distance >= m_size) {
        fill(fillByte);
        return;
    }
    const std::size_t kept = m_size - distance;
    if (count > 0) {
        std::memmove(m_memory + distance, m_memory, kept);
        std::memset(m_memory, fillByte, distance);
    } else if (count < 0) {
        std::memmove(m_memory, m_memory + distance, kept);
        std::memset(m_memory + kept, fillByte, distance);
    }
}

bool Buffer::copyWithin(std::uint32_t from, std::uint32_t to, std::uint32_t count)
{
    // The source is checked against the allocated size, not the fill size, so bytes beyond the
    // fill may be copied. The fill size is not changed by the copy either.
    if (count == 0 || std::uint64_t(from) + count > m_size)
        return false;
    if (!reserve(std::uint64_t(to) + count))
        return false;
    // Both places are given as offsets and resolved only after reserve, which may have moved the
    // block.
    std::memmove(m_memory + to, m_memory + from, count);
    return true;
}

std::uint32_t Buffer::get(void* destination, std::uint32_t count)
{
    if (destination == nullptr)
        return 0;
    // The subtraction cannot wrap because the fill size never exceeds the size; at the end of the
    // memory it gives 0 and nothing is copied.
    const std::uint32_t copied = std::min(count, m_size - m_fillSize);
    if (copied > 0)
        std::memcpy(destination, m_memory + m_fillSize, copied);
    m_fillSize += copied;
    return copied;
}

std::uint8_t* Buffer::byteAt(std::uint32_t index)
{
    if (index < m_fillSize)
        return m_memory + index;
    // Per thread, so that callers on different threads never share the byte they may write.
    thread_local std::uint8_t zero;
    zero = 0;
    return &zero;
}

bool Buffer::equals(const Buffer& other) const
{
    if (this == &other)
        return true;
    // Unused memory and growth step play no part; the test for 0 keeps null pointers away from
    // memcmp.
    return m_fillSize == other.m_fillSize
        && (m_fillSize == 0 || std::memcmp(m_memory, other.m_memory, m_fillSize) == 0);
}

void Buffer::fill(std::uint8_t byte)
{
    if (m_size > 0)
        std::memset(m_memory, byte, m_size);
}

void Buffer::fillUnused(std::uint8_t byte)
{
    if (m_size > m_fillSize)
        std::memset(m_memory + m_fillSize, byte, m_size - m_fillSize);
}
