#pragma once

#include "core/text/CodePage.h"

#include <cstddef>
#include <cstdint>

class ConstString;
class String;

// A growable block of bytes from the C allocator: the memory, its allocated size, a fill size
// (the bytes in use, never more than the size; also the cursor that get reads from) and a growth
// step. Appending grows the memory to the size needed rounded up to a multiple of the growth step
// (4096 by default; a step of 0 becomes 4096 when growth first needs it), so a writer that knows
// its final size calls grow first.
//
// Failures: sizes are 32-bit; an operation that cannot get the memory it needs, or whose size
// would pass 4 GiB, returns false and leaves the content as it was.
//
// Not locked: one thread at a time per buffer.
class Buffer {
public:
    static constexpr std::uint32_t kDefaultGrowthStep = 4096;
    static constexpr std::uint64_t kMaxSize = 0xFFFFFFFF;

    Buffer() = default;
    // size bytes set to the fill byte, or of undefined content; fill size 0. A failed allocation
    // leaves size 0.
    Buffer(std::uint32_t size, std::uint8_t fillByte);
    explicit Buffer(std::uint32_t size);
    // A copy of the bytes with fill size = size; null bytes give an empty buffer.
    Buffer(const void* bytes, std::uint32_t size);
    // The other's whole allocated size, its fill size and growth step.
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);
    ~Buffer();

    // Becomes a copy of the other as the copy constructor makes it; false, unchanged, when the
    // memory cannot be had.
    [[nodiscard]] bool assign(const Buffer& other);
    // Frees this buffer's memory and takes the other's memory, size and fill size (the growth
    // step stays); the other is left empty.
    void take(Buffer& other);
    // Hands the memory to the caller, who frees it with free(); the buffer is left empty.
    [[nodiscard]] void* detachBuffer();

    [[nodiscard]] std::uint8_t* data() { return m_memory; }
    [[nodiscard]] const std::uint8_t* data() const { return m_memory; }
    [[nodiscard]] std::uint32_t size() const { return m_size; }
    [[nodiscard]] std::uint32_t fillSize() const { return m_fillSize; }
    [[nodiscard]] std::uint32_t growthStep() const { return m_growthStep; }
    void setGrowthStep(std::uint32_t step) { m_growthStep = step; }

    // --- Size.
    // Exactly size bytes (0 frees the memory); the fill size is clipped to it.
    [[nodiscard]] bool setSize(std::uint32_t size);
    // At least size bytes: true at once when there are; otherwise the size rounded up to a
    // multiple of the growth step.
    [[nodiscard]] bool grow(std::uint32_t size);
    // False when count exceeds the size.
    [[nodiscard]] bool setFillSize(std::uint32_t count);
    // Empties the fill, keeping the memory.
    void clearFill() { m_fillSize = 0; }
    // Frees what lies beyond the fill size.
    [[nodiscard]] bool trimToFill();

    // --- Appending at the fill size; a null source gives false. Bytes of this buffer's own
    // memory may be appended.
    [[nodiscard]] bool put(const void* bytes, std::uint32_t count);
    [[nodiscard]] bool put(std::uint8_t byte);
    // Two bytes in host order.
    [[nodiscard]] bool put(char16_t unit);
    // The text without its terminator.
    [[nodiscard]] bool put(const char* text);
    [[nodiscard]] bool put(const char16_t* text);
    // The string's 16-bit text (8-bit text widened on a copy with the system code page) with its
    // 16-bit terminator: length x 2 + 2 bytes.
    [[nodiscard]] bool put(const ConstString& text);

    // --- Inserting at the start; an empty or null text gives false.
    [[nodiscard]] bool prepend(const char* text);
    [[nodiscard]] bool prepend(const char16_t* text);
    [[nodiscard]] bool prepend(std::uint8_t byte);
    [[nodiscard]] bool prepend(char16_t unit);

    // count > 0 opens a gap of count bytes (holding whatever was there) at the position and
    // grows the fill size by count; at or past the fill size only the fill size grows.
    // count < 0 removes -count bytes at the position; false when they are not all in use.
    [[nodiscard]] bool shiftAt(std::uint32_t position, std::int32_t count);
    // Moves the whole allocated content by count bytes (towards the end when positive); bytes
    // pushed past either end are lost and the vacated ones get the fill byte. The fill size stays.
    void shift(std::int32_t count, std::uint8_t fillByte);
    // Copies count bytes from one offset to another (the ranges may overlap), growing the size to
    // hold them; false for count 0 or a source that passes the size.
    [[nodiscard]] bool copyWithin(std::uint32_t from, std::uint32_t to, std::uint32_t count);

    // --- Reading and filling.
    // Copies up to count bytes from the fill size on (at most up to the size) and advances the
    // fill size by the number copied, which it returns: after setFillSize(0) the fill size is a
    // read cursor.
    std::uint32_t get(void* destination, std::uint32_t count);
    // The byte at the index when it is in use; otherwise a zero byte of the calling thread that is
    // set to 0 again on every such call (writing through it changes nothing that matters).
    [[nodiscard]] std::uint8_t* byteAt(std::uint32_t index);
    // The same object, or equal fill sizes and equal bytes in use.
    [[nodiscard]] bool equals(const Buffer& other) const;
    void fill(std::uint8_t byte);
    // The bytes between the fill size and the size.
    void fillUnused(std::uint8_t byte);

    // --- Conversions.
    // Reverses the bytes of every whole element of 2, 4 or 8 bytes across the allocated size;
    // false for any other element size.
    [[nodiscard]] bool swapBytes(std::int32_t elementSize);
    [[nodiscard]] static bool swapBytes(void* bytes, std::uint32_t count, std::int32_t elementSize);
    // The bytes in use as two upper-case hexadecimal digits each, as 8-bit text; false when the
    // buffer is empty or the text would be too long for a String.
    [[nodiscard]] bool toHexString(String& result) const;
    // Sets the fill size to 0, then reads pairs of hexadecimal digits (either case) into bytes.
    // False for a null, empty or odd-length text, and at the first character that is no digit
    // (the bytes before it stay, the fill size stays 0); on success the fill size is the byte
    // count.
    [[nodiscard]] bool fromHexString(const char* text);
    // Re-encodes the 8-bit text in use (up to its first zero byte) into UTF-16 in host order: the
    // fill size becomes its byte length and a 16-bit terminator follows. An empty buffer gives
    // true; text that is not valid in the code page gives false and changes nothing.
    [[nodiscard]] bool toWideString(CodePage codePage);
    // Re-encodes the UTF-16 text in use (up to its first zero unit) into 8-bit text in the code
    // page, never cut short; characters the code page cannot show become '?'. The fill size
    // becomes the byte length and a zero byte follows. An empty buffer gives true.
    [[nodiscard]] bool toMultibyteString(CodePage codePage);

private:
    // Room for needed bytes, growing in steps; false when it cannot be had.
    [[nodiscard]] bool reserve(std::uint64_t needed);
    // Inserts the bytes of a text at the start; false for an empty text.
    [[nodiscard]] bool prependText(const void* text, std::size_t bytes);
    // Hands a new block from the C allocator to the buffer, the old memory freed.
    void adopt(std::uint8_t* memory, std::uint32_t size, std::uint32_t fillSize);

    std::uint8_t* m_memory = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_fillSize = 0;
    std::uint32_t m_growthStep = kDefaultGrowthStep;
};
