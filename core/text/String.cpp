/*
 * Manages the buffer of a text that is either 8-bit or 16-bit: copying, resizing, converting in
 * place and handing it over. Pointer, length and width flag describe one buffer and have to change
 * together; resize is the exception, as it leaves a nonzero length for the caller to set.
 * Conversions build the complete new buffer first and free the old one only once that has worked,
 * so a pointer obtained earlier is invalid after a successful conversion. All buffers come from
 * the C allocator, because the destructor, take and adoptBuffer release them with free().
 */
#include "core/text/String.h"

#include "core/detail/StringBuffer.h"
#include "core/detail/TextWidth.h"
#include "platform/PlatformString.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

using TextWidth::lengthOf;

using namespace StringBuffer;

namespace {

// A converted text in a new buffer from the C allocator, terminated; the caller frees it.
template <typename Char> struct Converted {
    Char* text;
    std::int32_t length;
};

// Gives back the unused end of a buffer the converter sized for the longest result.
template <typename Char> Char* shrinkTo(Char* buffer, std::size_t length, std::size_t allocated)
{
    // In range because callers allocate at least one character more than the length.
    buffer[length] = 0;
    if (length + 1 == allocated)
        return buffer;
    void* shrunk = std::realloc(buffer, (length + 1) * sizeof(Char));
    // When realloc fails, the old block is still valid and holds the whole text, so it is used at
    // its larger size.
    return shrunk ? static_cast<Char*>(shrunk) : buffer;
}

// Empty results and results longer than kMaxLength are failures.
std::optional<Converted<char16_t>> decodeToBuffer(std::string_view bytes, Platform::TextEncoding encoding)
{
    if (encoding == Platform::TextEncoding::UTF8) {
        // UTF-8, the text of every message, is decoded straight into the string's memory.
        const std::size_t allocated = bytes.size() + 1;
        // One unit per byte is enough: UTF-8 sequences of one to three bytes give one UTF-16 unit
        // and those of four bytes give two. The three bytes of "€" become one unit, and shrinkTo
        // gives back the rest.
        auto* buffer = static_cast<char16_t*>(std::malloc(allocated * sizeof(char16_t)));
        if (buffer == nullptr)
            return std::nullopt;
        const auto units = Platform::decodeUtf8Into(bytes, buffer);
        if (!units || *units == 0 || *units > std::size_t(ConstString::kMaxLength)) {
            std::free(buffer);
            return std::nullopt;
        }
        return Converted<char16_t> { shrinkTo(buffer, *units, allocated), static_cast<std::int32_t>(*units) };
    }
    const auto units = Platform::decodeText(bytes, encoding);
    if (!units || units->empty() || units->size() > std::size_t(ConstString::kMaxLength))
        return std::nullopt;
    // The decoded text is copied because the String must own memory that free() can release, which
    // the decoder's own container cannot hand over.
    auto* buffer = static_cast<char16_t*>(std::malloc((units->size() + 1) * sizeof(char16_t)));
    if (buffer == nullptr)
        return std::nullopt;
    std::copy(units->begin(), units->end(), buffer);
    buffer[units->size()] = 0;
    return Converted<char16_t> { buffer, static_cast<std::int32_t>(units->size()) };
}

std::optional<Converted<char>> encodeToBuffer(std::u16string_view units, Platform::TextEncoding encoding)
{
    if (encoding == Platform::TextEncoding::UTF8) {
        // The capacity leaves out the terminator, hence the extra byte in the allocation and in
        // the size given to shrinkTo.
        const std::size_t capacity = Platform::maxEncodedSize(units.size(), encoding);
        auto* buffer = static_cast<char*>(std::malloc(capacity + 1));
        if (buffer == nullptr)
            return std::nullopt;
        const auto bytes = Platform::encodeUtf8Into(units, buffer, capacity, Platform::Unrepresentable::UseLossByte);
        if (!bytes || *bytes == 0 || *bytes > std::size_t(ConstString::kMaxLength)) {
            std::free(buffer);
            return std::nullopt;
        }
        return Converted<char> { shrinkTo(buffer, *bytes, capacity + 1), static_cast<std::int32_t>(*bytes) };
    }
    const auto bytes = Platform::encodeText(units, encoding);
    if (!bytes || bytes->empty() || bytes->size() > std::size_t(ConstString::kMaxLength))
        return std::nullopt;
    auto* buffer = static_cast<char*>(std::malloc(bytes->size() + 1));
    if (buffer == nullptr)
        return std::nullopt;
    std::memcpy(buffer, bytes->data(), bytes->size());
    buffer[bytes->size()] = 0;
    return Converted<char> { buffer, static_cast<std::int32_t>(bytes->size()) };
}

} // namespace

String::String(const char* text, std::int32_t length, bool terminated)
{
    assign(text, length, terminated);
}

String::String(const char16_t* text, std::int32_t length, bool terminated)
{
    assign(text, length, terminated);
}

String::String(const char* text, CodePage codePage, std::int32_t length, bool terminated)
{
    assign(text, length, terminated);
    // The result is not checked: after a failure the bytes assigned above remain, and isWide()
    // tells the caller which case occurred.
    if (text)
        convertTo16Bit(codePage);
}

String::String(const ConstString& other, std::int32_t length)
{
    assign(other, length);
}

String::String(const String& other)
    : ConstString()
{
    assignRaw(other.m_text, other.length(), other.isWide());
}

String::String(String&& other) noexcept
    : ConstString()
{
    take(other);
}

String& String::operator=(const String& other)
{
    // The source's stored length and width are passed on, so this string takes the source's width
    // whatever its own was.
    if (this != &other)
        assignRaw(other.m_text, other.length(), other.isWide());
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    take(other);
    return *this;
}

String::~String()
{
    std::free(const_cast<void*>(m_text));
}

const char* String::text8()
{
    // An empty text is not converted, so reading it leaves the width flag as it was.
    if (isWide() && m_text && length() > 0)
        convertTo8Bit(CodePage::System);
    return storedText8();
}

const char16_t* String::text16()
{
    if (!isWide() && m_text && length() > 0)
        convertTo16Bit(CodePage::System);
    return storedText16();
}

char String::charAt8(std::int32_t index)
{
    // Called for its effect only: it brings the string to 8-bit so that the base class reads the
    // character from text of that width.
    text8();
    return ConstString::charAt8(index);
}

char16_t String::charAt16(std::int32_t index)
{
    text16();
    return ConstString::charAt16(index);
}

bool String::resize(std::int32_t length, bool wide, bool fillWithSpaces)
{
    if (length < 0 || length > kMaxLength)
        return false;
    // An empty string has no buffer, so only the width is kept.
    if (length == 0) {
        releaseBuffer();
        setWide(wide);
        return true;
    }
    const std::size_t wanted = (std::size_t(length) + 1) * charSize(wide);
    if (m_text) {
        // Derived from the length field, not from the real allocation, which may be larger after
        // an edit that shortened the text.
        const std::size_t present = (std::size_t(this->length()) + 1) * charSize(isWide());
        // Sizes are compared in bytes, so a change of width may need no new block: 7 characters of
        // 8-bit text and 3 of 16-bit text both take 8 bytes.
        if (wanted != present) {
            void* grown = std::realloc(const_cast<void*>(m_text), wanted);
            if (grown == nullptr)
                return false;
            m_text = grown;
            writeTerminator(grown, length, wide);
        } else if (wide && !isWide()) {
            // In that example byte 6 still holds the seventh 8-bit character, and only byte 7 is
            // 0, so the two-byte terminator must be written. In the other direction the last byte
            // is 0 already.
            writeTerminator(const_cast<void*>(m_text), length, true);
        }
    } else {
        void* fresh = std::malloc(wanted);
        if (fresh == nullptr)
            return false;
        m_text = fresh;
        // The length field is still 0 here, so the new buffer gets a terminator at the start as
        // well as at the requested end.
        writeTerminator(fresh, 0, wide);
        writeTerminator(fresh, length, wide);
    }
    // Only the flag changes; characters already in the buffer are not converted to the new width.
    setWide(wide);
    // The length field still has the old value, which marks where the spaces begin.
    if (fillWithSpaces && this->length() < length) {
        const char16_t space = u' ';
        const char narrowSpace = ' ';
        fill(const_cast<void*>(m_text), this->length(), length, wide ? static_cast<const void*>(&space) : &narrowSpace,
            wide);
    }
    return true;
}

bool String::convertTo16Bit(CodePage codePage)
{
    if (isWide())
        return true;
    if (m_text == nullptr || length() == 0) {
        releaseBuffer(); // a one-byte buffer cannot hold a 16-bit terminator
        setWide(true);
        return true;
    }
    const std::string_view bytes(data8(), std::size_t(lengthOf(data8(), length())));
    const auto converted = decodeToBuffer(bytes, toTextEncoding(codePage));
    if (!converted)
        return false;
    // Freed only now, since the bytes just decoded were a view into this buffer and a failure must
    // leave it in place.
    std::free(const_cast<void*>(m_text));
    m_text = converted->text;
    setWide(true);
    setLength(converted->length);
    return true;
}

bool String::convertTo8Bit(CodePage codePage)
{
    if (!isWide()) {
        if (codePage == CodePage::System)
            return true;
        // There is no direct way from one code page to another: the present bytes are read as
        // system code page text, widened, and then encoded below.
        if (!convertTo16Bit(CodePage::System))
            return false;
    }
    if (m_text == nullptr || length() == 0) {
        releaseBuffer();
        setWide(false);
        return true;
    }
    const std::u16string_view units(data16(), std::size_t(lengthOf(data16(), length())));
    const auto converted = encodeToBuffer(units, toTextEncoding(codePage));
    if (!converted)
        return false;
    std::free(const_cast<void*>(m_text));
    m_text = converted->text;
    setWide(false);
    setLength(converted->length);
    return true;
}

bool String::fromUtf8(const char* text)
{
    // The old text is replaced before the conversion is tried, so a failure does not bring it
    // back.
    assign(text);
    return convertTo16Bit(CodePage::UTF8);
}

bool String::fromCFString(const Platform::PlatformString* platformString, Platform::TextEncoding encoding)
{
    using Platform::TextEncoding;
    if (platformString == nullptr)
        return false;
    const std::size_t units = platformString->length();
    // The string's present width, not the encoding, selects the branch and the width of the
    // result.
    if (isWide()) {
        if (units == 0)
            return false;
        const auto bytes = platformString->getBytes(encoding == TextEncoding::Default ? TextEncoding::UTF16 : encoding,
            Platform::Unrepresentable::Fail, units * sizeof(char16_t));
        if (!bytes || bytes->empty())
            return false;
        // Rounds up so that an odd number of bytes still fits: 5 bytes get 3 units, the last one
        // padded with a zero byte.
        std::u16string text((bytes->size() + 1) / sizeof(char16_t), u'\0');
        std::memcpy(text.data(), bytes->data(), bytes->size());
        // Counted to the first zero unit, so anything after an embedded zero is dropped.
        return assignRaw(text.data(), lengthOf(text.c_str()), true);
    }
    const TextEncoding narrowEncoding = encoding == TextEncoding::Default ? TextEncoding::ASCII : encoding;
    const auto bytes = platformString->getBytes(
        narrowEncoding, Platform::Unrepresentable::Fail, Platform::maxEncodedSize(units, narrowEncoding));
    // Unlike the 16-bit branch, this one accepts an empty result, so an empty platform string is
    // no failure here.
    if (!bytes)
        return false;
    return assignRaw(bytes->data(), lengthOf(bytes->c_str()), false);
}

void String::take(String& other)
{
    // Without this check the string would free its own buffer and then lose the pointer to it.
    if (&other == this)
        return;
    std::free(const_cast<void*>(m_text));
    m_text = other.m_text;
    setLength(other.length());
    setWide(other.isWide());
    // Ownership has moved, so the other must forget the pointer or both destructors would free the
    // same block. Its width flag stays.
    other.m_text = nullptr;
    other.setLength(0);
}

void String::swapContent(String& other)
{
    std::swap(m_text, other.m_text);
    // Length and width share one word with the reserved bit. Both values are read before either
    // word is written, and each string puts its own reserved bit back.
    const std::uint32_t mine = m_lengthAndFlags & ~kReservedBit;
    const std::uint32_t theirs = other.m_lengthAndFlags & ~kReservedBit;
    m_lengthAndFlags = (m_lengthAndFlags & kReservedBit) | theirs;
    other.m_lengthAndFlags = (other.m_lengthAndFlags & kReservedBit) | mine;
}

void String::adoptBuffer(void* buffer, bool wide)
{
    // The buffer passed in must not be the string's own, which is freed here.
    std::free(const_cast<void*>(m_text));
    m_text = buffer;
    // The width has to be set before the length is counted, because updateLength reads the buffer
    // in the width of the flag.
    setWide(wide);
    updateLength();
}

void* String::detachBuffer()
{
    void* buffer = const_cast<void*>(m_text);
    m_text = nullptr;
    // The width flag is kept, so a caller that needs the buffer's width can still ask for it
    // afterwards.
    setLength(0);
    return buffer;
}

void String::updateLength()
{
    if (m_text == nullptr) {
        setLength(0);
        return;
    }
    const std::int32_t counted = isWide() ? lengthOf(data16()) : lengthOf(data8());
    // The terminator is moved as well as the length, so that code reading to the terminator sees
    // the same end as code using the length field.
    if (counted > kMaxLength) // longer than a String can say: cut at the limit
        writeTerminator(const_cast<void*>(m_text), kMaxLength, isWide());
    setLength(std::min(counted, kMaxLength));
}

void String::releaseBuffer()
{
    std::free(const_cast<void*>(m_text));
    m_text = nullptr;
    // The length is cleared together with the pointer; the width flag is not touched, which is why
    // the conversions set it themselves after this call.
    setLength(0);
}

std::uint8_t* String::toStr255(std::uint8_t (&buffer)[256]) const
{
    // Both bytes are set first so that each early return below hands back a valid empty text, with
    // length 0 and a terminator.
    buffer[0] = 0;
    buffer[1] = 0;
    String narrow;
    const String* source = this;
    if (isWide()) {
        // The conversion works in place and this method is const, so a copy is converted.
        narrow = *this;
        if (!narrow.convertTo8Bit(CodePage::System) || narrow.isWide())
            return buffer;
        source = &narrow;
    }
    if (source->m_text == nullptr)
        return buffer;
    // The length byte can say 255 at most, so longer text is cut, counted in bytes.
    const std::int32_t count = std::min(source->length(), 255);
    std::memcpy(buffer + 1, source->m_text, std::size_t(count));
    buffer[0] = static_cast<std::uint8_t>(count);
    // With 255 bytes of text the buffer is full and gets no terminator, so readers must use the
    // length byte. With 3 bytes, the zero goes to index 4.
    if (count < 255)
        buffer[1 + count] = 0;
    return buffer;
}

String& String::fromStr255(const std::uint8_t* lengthPrefixed)
{
    // A null pointer empties the string; in both cases the 8-bit width is requested, whatever the
    // string had before.
    if (lengthPrefixed == nullptr)
        assignRaw(nullptr, 0, false);
    else
        assignRaw(lengthPrefixed + 1, lengthPrefixed[0], false);
    return *this;
}
