/*
 * Converts a buffer's bytes in place or into another form: reversed byte order, hexadecimal
 * digits, or text in another encoding. The two text conversions read from the current memory,
 * build the result in a new block and hand it to adopt only once it is complete, so a failure on
 * the way leaves the buffer as it was. Reading hexadecimal instead resizes and overwrites the
 * existing memory directly.
 */
#include "core/memory/Buffer.h"

#include "core/detail/HexDigits.h"
#include "core/text/String.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

bool Buffer::swapBytes(std::int32_t elementSize)
{
    return swapBytes(m_memory, m_size, elementSize);
}

bool Buffer::swapBytes(void* bytes, std::uint32_t count, std::int32_t elementSize)
{
    if (elementSize != 2 && elementSize != 4 && elementSize != 8)
        return false;
    if (bytes == nullptr)
        return count == 0;
    auto* element = static_cast<std::uint8_t*>(bytes);
    // Bytes left over after the last whole element stay as they are: 10 bytes in elements of 4
    // reverse two elements and leave the final 2 untouched.
    for (std::uint32_t left = count; left >= std::uint32_t(elementSize); left -= std::uint32_t(elementSize)) {
        std::reverse(element, element + elementSize);
        element += elementSize;
    }
    return true;
}

bool Buffer::toHexString(String& result) const
{
    // Each byte becomes two characters, so half of kMaxLength is the most that still fits a
    // String.
    if (m_fillSize == 0 || m_fillSize > std::uint32_t(ConstString::kMaxLength / 2))
        return false;
    auto* text = static_cast<char*>(std::malloc(std::size_t(m_fillSize) * 2 + 1));
    if (text == nullptr)
        return false;
    char* end = text;
    Core::detail::HexDigits::appendUpper(m_memory, m_fillSize, end);
    *end = 0;
    // The malloc block passes to the result here, so it is not freed in this method.
    result.adoptBuffer(text, false);
    return true;
}

bool Buffer::fromHexString(const char* text)
{
    m_fillSize = 0;
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length == 0 || length % 2 != 0 || length / 2 > kMaxSize)
        return false;
    const auto bytes = static_cast<std::uint32_t>(length / 2);
    // The memory takes its exact new size before any digit is checked, so a bad digit later does
    // not bring back the old content.
    if (!setSize(bytes))
        return false;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        const int high = Core::detail::HexDigits::valueOf(text[2 * i]);
        const int low = Core::detail::HexDigits::valueOf(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit forms the upper four bits: "3F" gives 3 << 4 | 15, which is 63.
        m_memory[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    m_fillSize = bytes;
    return true;
}

bool Buffer::toWideString(CodePage codePage)
{
    if (m_fillSize == 0)
        return true;
    const auto* bytes = reinterpret_cast<const char*>(m_memory);
    // strnlen stops at the fill size, so the text in use needs no terminator.
    const auto units
        = Platform::decodeText(std::string_view(bytes, ::strnlen(bytes, m_fillSize)), toTextEncoding(codePage));
    if (!units)
        return false;
    const std::size_t textBytes = units->size() * sizeof(char16_t);
    if (textBytes + sizeof(char16_t) > kMaxSize)
        return false;
    auto* block = static_cast<std::uint8_t*>(std::malloc(textBytes + sizeof(char16_t)));
    if (block == nullptr)
        return false;
    std::memcpy(block, units->data(), textBytes);
    std::memset(block + textBytes, 0, sizeof(char16_t));
    // The terminator counts in the size but not in the fill size: two units give size 6 and fill
    // size 4, so a later append overwrites the terminator.
    adopt(block, static_cast<std::uint32_t>(textBytes + sizeof(char16_t)), static_cast<std::uint32_t>(textBytes));
    return true;
}

bool Buffer::toMultibyteString(CodePage codePage)
{
    if (m_fillSize == 0)
        return true;
    const auto* units = reinterpret_cast<const char16_t*>(m_memory);
    // Whole units only: 7 bytes in use give 3 units, and the odd last byte is ignored.
    const std::size_t available = m_fillSize / sizeof(char16_t);
    const std::size_t length = std::find(units, units + available, u'\0') - units;
    const auto bytes = Platform::encodeText(std::u16string_view(units, length), toTextEncoding(codePage));
    if (!bytes || bytes->size() + 1 > kMaxSize)
        return false;
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes->size() + 1));
    if (block == nullptr)
        return false;
    std::memcpy(block, bytes->data(), bytes->size());
    block[bytes->size()] = 0;
    // adopt comes last because it frees the memory that units still points into.
    adopt(block, static_cast<std::uint32_t>(bytes->size() + 1), static_cast<std::uint32_t>(bytes->size()));
    return true;
}
