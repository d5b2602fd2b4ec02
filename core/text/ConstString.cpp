/*
 * Gives a view its text pointer and length, then reads, converts, copies and tests the text
 * through them. The constructors settle the length, and the later index checks rely on it. The
 * copy functions clip the requested range and copy directly when the widths match; otherwise they
 * pass the part through a temporary String to a static conversion. Those conversions take their
 * encoding from toTextEncoding and count the terminator in what they return, which the copy
 * functions take off again.
 */
#include "core/text/ConstString.h"

#include "core/detail/TextWidth.h"
#include "core/text/String.h"
#include "platform/PlatformString.h"
#include "platform/TextCodec.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <climits>
#include <cstring>

using Core::detail::TextWidth::lengthOf;
using Core::detail::TextWidth::view16;
using Core::detail::TextWidth::view8;

namespace {
// Static storage, so a pointer to an empty text stays valid after the view is gone.
constexpr char kEmpty8[] = "";
constexpr char16_t kEmpty16[] = u"";

// setLength does not mask its argument, so a length above kMaxLength would spill into the wide and
// reserved bits. Negative lengths pass through unchanged; callers resolve -1 first.
std::int32_t clampToMaxLength(std::int32_t length)
{
    return std::min(length, ConstString::kMaxLength);
}

// Saturates instead of casting, since a huge size could turn negative and read as no room.
std::int32_t capacityOf(std::size_t size)
{
    return static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX));
}

// With 5 available, a count of 3 gives 3, while 9 and -1 both give 5.
std::int32_t clippedCount(std::int32_t available, std::int32_t count)
{
    return count < 0 ? available : std::min(count, available);
}
} // namespace

ConstString::ConstString(const char* text, std::int32_t length)
    : m_text(text)
{
    // A length of 0 or more is taken as given, without looking for an earlier terminator; a null
    // text gets 0 whatever the length says.
    setLength(text ? clampToMaxLength(length < 0 ? lengthOf(text) : length) : 0);
}

ConstString::ConstString(const char16_t* text, std::int32_t length)
    : m_text(text)
{
    setLength(text ? clampToMaxLength(length < 0 ? lengthOf(text) : length) : 0);
    setWide(true);
}

ConstString::ConstString(const ConstString& other, std::int32_t offset, std::int32_t length)
{
    // Set before the null check, so a part of a 16-bit view without text is still 16-bit.
    setWide(other.isWide());
    if (other.m_text == nullptr)
        return;
    // Offsets and lengths beyond the other's text are clipped: a view never reaches past it.
    const std::int32_t start = std::clamp(offset, 0, other.length());
    // The offset counts characters and the pointer moves in bytes: offset 7 in a 16-bit text moves
    // 14 bytes. If that text has 10 characters and length is 5, the part gets 3. A part that stops
    // before the other's end has no terminator at its own length.
    m_text = static_cast<const char*>(other.m_text) + std::size_t(start) * (other.isWide() ? 2 : 1);
    setLength(clippedCount(other.length() - start, length));
}

const char* ConstString::text8()
{
    return storedText8();
}

const char16_t* ConstString::text16()
{
    return storedText16();
}

// Const and not virtual, so const members such as toCFString can read the text without triggering
// a String's conversion in place.
const char* ConstString::storedText8() const
{
    return (!isWide() && m_text) ? data8() : kEmpty8;
}

const char16_t* ConstString::storedText16() const
{
    return (isWide() && m_text) ? data16() : kEmpty16;
}

char ConstString::charAt8(std::int32_t index)
{
    // Index length() is answered with 0 without reading the terminator from memory.
    return (!isWide() && m_text && index >= 0 && index < length()) ? data8()[index] : 0;
}

char16_t ConstString::charAt16(std::int32_t index)
{
    return (isWide() && m_text && index >= 0 && index < length()) ? data16()[index] : 0;
}

std::unique_ptr<Platform::PlatformString> ConstString::toCFString(
    Platform::TextEncoding encoding, Mutability mutability) const
{
    using Platform::PlatformString;
    using Platform::TextEncoding;
    if (isWide()) {
        const std::u16string_view units = view16(*this);
        if (mutability == Mutability::Mutable) {
            auto platformString = std::make_unique<PlatformString>();
            // Units are appended as they are, so the encoding argument plays no part here.
            platformString->appendUnits(units);
            return platformString;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
        return PlatformString::createWithBytes(
            bytes, encoding == TextEncoding::Default ? TextEncoding::UTF16 : encoding);
    }
    const TextEncoding narrowEncoding = encoding == TextEncoding::Default ? TextEncoding::ASCII : encoding;
    // Without text, storedText8 supplies a non-null empty text, and the check keeps a null pointer
    // away from lengthOf.
    const std::string_view text(storedText8(), m_text ? std::size_t(lengthOf(data8(), length())) : 0);
    if (mutability == Mutability::Mutable) {
        auto platformString = std::make_unique<PlatformString>();
        static_cast<void>(platformString->appendBytes(text, narrowEncoding));
        return platformString;
    }
    return PlatformString::createWithBytes(text, narrowEncoding);
}

namespace {
// Copies the units into the destination as far as its capacity (terminator included) allows,
// never splitting a surrogate pair; the count written plus 1, or 0 when nothing fits.
std::int32_t copyUnits(char16_t* destination, std::u16string_view units, std::int32_t capacity)
{
    // Needs a capacity of at least 1, or the subtraction wraps. With capacity 4 and 5 units, 3 are
    // copied; if the third is a high surrogate, only 2 are, and the result is 3.
    std::size_t count = std::min(units.size(), std::size_t(capacity) - 1);
    if (count < units.size() && count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF)
        --count;
    std::copy_n(units.begin(), count, destination);
    destination[count] = 0;
    return count == 0 ? 0 : static_cast<std::int32_t>(count) + 1;
}
} // namespace

std::int32_t ConstString::convert8To16(
    char16_t* destination, const char* source, std::int32_t capacity, CodePage codePage)
{
    // Emptied first, so that the early returns below leave a terminated text behind.
    if (destination && capacity > 0)
        destination[0] = 0;
    if (source == nullptr || source[0] == 0)
        return 0;
    const std::string_view bytes(source, std::strlen(source));
    const Platform::TextEncoding encoding = toTextEncoding(codePage);
    // Also keeps zero and negative capacities from the casts to size_t below.
    if (destination && capacity <= 1)
        return 0;
    // UTF-8 goes through the same codec as String's: straight into the destination when every
    // unit the bytes can give fits.
    if (destination && encoding == Platform::TextEncoding::UTF8 && bytes.size() < std::size_t(capacity)) {
        // UTF-8 never gives more units than it has bytes (a 4-byte sequence becomes 2 units), so 9
        // bytes and their terminator fit a capacity of 10 without measuring.
        const auto written = Platform::decodeUtf8Into(bytes, destination);
        if (!written || *written == 0 || *written >= std::size_t(INT32_MAX)) {
            // Drops whatever the decoder may have written before it failed.
            destination[0] = 0;
            return 0;
        }
        destination[*written] = 0;
        return static_cast<std::int32_t>(*written) + 1;
    }
    // Measuring, other encodings and UTF-8 that might not fit decode into a temporary first, so
    // the measured count is exact and a cut is made on finished units.
    const auto units = Platform::decodeText(bytes, encoding);
    if (!units || units->empty() || units->size() >= std::size_t(INT32_MAX))
        return 0;
    if (destination == nullptr)
        return static_cast<std::int32_t>(units->size()) + 1;
    return copyUnits(destination, *units, capacity);
}

std::int32_t ConstString::convert16To8(
    char* destination, const char16_t* source, std::int32_t capacity, CodePage codePage)
{
    // The destination is left as it was; copyTo8 has already emptied its buffer by then.
    if (source == nullptr)
        return 0;
    const std::u16string_view units(source, std::size_t(lengthOf(source)));
    const Platform::TextEncoding encoding = toTextEncoding(codePage);
    // A bound worked out from the number of units alone, without encoding anything.
    if (destination == nullptr)
        return capacityOf(Platform::maxEncodedSize(units.size(), encoding));
    if (capacity <= 0)
        return 0;
    std::size_t count = 0;
    if (encoding == Platform::TextEncoding::UTF8) {
        // The codec under String, writing straight into the destination.
        count = Platform::encodeUtf8Into(
            units, destination, std::size_t(capacity) - 1, Platform::Unrepresentable::UseLossByte)
                    .value_or(0);
    } else {
        // The limit leaves one byte for the terminator and is applied by the encoder, which knows
        // where a character ends; cutting the bytes afterwards could split one.
        const auto bytes
            = Platform::encodeText(units, encoding, Platform::Unrepresentable::UseLossByte, std::size_t(capacity) - 1);
        count = bytes ? bytes->size() : 0;
        if (count > 0)
            std::memcpy(destination, bytes->data(), count);
    }
    destination[count] = 0;
    return count == 0 ? 0 : static_cast<std::int32_t>(count) + 1;
}

bool ConstString::extract(String& result, std::int32_t index, std::int32_t count) const
{
    if (isEmpty() || index < 0 || index >= length())
        return false;
    // With length 10, index 7 and count 5, 3 characters remain; lengthOf then shortens that
    // further if a terminator comes earlier.
    const std::int32_t available = clippedCount(length() - index, count);
    if (isWide())
        result.assign(data16() + index, lengthOf(data16() + index, available), false);
    else
        result.assign(data8() + index, lengthOf(data8() + index, available), false);
    return true;
}

namespace {
// Empties the buffer and says how many characters a copy from the index takes: count (-1: to the
// end) clipped to the end; 0 when there is no room, the view is empty or the index lies outside it.
template <typename Char>
std::int32_t startCopy(std::span<Char> buffer, const ConstString& text, std::int32_t index, std::int32_t count)
{
    if (buffer.empty())
        return 0;
    // Done before the range checks, so a rejected request still leaves an empty text.
    buffer[0] = 0;
    if (text.isEmpty() || index < 0 || index >= text.length())
        return 0;
    return clippedCount(text.length() - index, count);
}

template <typename Char> std::int32_t copyPart(std::span<Char> buffer, const Char* part, std::int32_t count)
{
    // Relies on startCopy having turned away an empty buffer, for which size() - 1 would wrap. A
    // buffer of 8 takes 7 of 10 characters, with the terminator at index 7.
    const std::int32_t copied = std::min(count, capacityOf(buffer.size() - 1));
    std::copy_n(part, copied, buffer.data());
    buffer[std::size_t(copied)] = 0;
    return copied;
}
} // namespace

std::int32_t ConstString::copyTo8(std::span<char> buffer, std::int32_t index, std::int32_t count) const
{
    const std::int32_t available = startCopy(buffer, *this, index, count);
    if (available == 0)
        return 0;
    if (!isWide())
        return copyPart(buffer, data8() + index, available);
    // convert16To8 reads up to a terminator, and the part may end in the middle of the text; the
    // copy gives it an end of its own.
    const String part(data16() + index, available, false);
    const auto* units = static_cast<const char16_t*>(part.rawBuffer());
    // The conversion counts the terminator, so 4 becomes 3 characters; max keeps a failure's 0
    // from becoming -1.
    return std::max(convert16To8(buffer.data(), units, capacityOf(buffer.size())) - 1, 0);
}

std::int32_t ConstString::copyTo16(std::span<char16_t> buffer, std::int32_t index, std::int32_t count) const
{
    const std::int32_t available = startCopy(buffer, *this, index, count);
    if (available == 0)
        return 0;
    if (isWide())
        return copyPart(buffer, data16() + index, available);
    // Index and count are bytes here. A part that cuts through a multi-byte character may fail to
    // decode, which leaves the buffer empty.
    const String part(data8() + index, available, false);
    const auto* bytes = static_cast<const char*>(part.rawBuffer());
    return std::max(convert8To16(buffer.data(), bytes, capacityOf(buffer.size())) - 1, 0);
}

bool ConstString::isCharAt(std::int32_t index, char character) const
{
    if (index < 0)
        return false;
    if (index >= length() || m_text == nullptr)
        return character == 0;
    if (!isWide())
        return data8()[index] == character;
    // The character 0 is not widened, so it matches nothing inside a 16-bit text, only at or past
    // its end.
    const auto wide = character == 0 ? std::nullopt : Core::detail::TextWidth::widenChar(character);
    return wide && data16()[index] == *wide;
}

bool ConstString::isCharAt(std::int32_t index, char16_t character) const
{
    if (index < 0)
        return false;
    if (index >= length() || m_text == nullptr)
        return character == 0;
    if (isWide())
        return data16()[index] == character;
    // Because a character the code page cannot show narrows to '?', it matches a real '?' in the
    // text.
    const auto narrow = Core::detail::TextWidth::narrowChar(character);
    return narrow && data8()[index] == *narrow;
}

bool ConstString::isDigitAt(std::int32_t index) const
{
    if (isEmpty() || index < 0 || index >= length())
        return false;
    return isWide() ? isDigitChar(data16()[index]) : isDigitChar(data8()[index]);
}

bool ConstString::isAscii() const
{
    if (isWide()) {
        const auto units = view16(*this);
        // True for a text without characters, as is the 8-bit test below.
        return std::all_of(units.begin(), units.end(), [](char16_t unit) { return isAsciiChar(unit); });
    }
    const auto bytes = view8(*this);
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return isAsciiChar(byte); });
}

bool ConstString::isNormalized(std::int32_t form) const
{
    if (!isWide() || form != 0)
        return false;
    return Platform::isNormalizedNfc(view16(*this));
}

std::uint32_t hashString(const char* text, std::uint32_t tableSize)
{
    if (text == nullptr || tableSize == 0)
        return 0;
    std::uint32_t hash = 0;
    // The signed cast gives the same hash where plain char is unsigned. Reducing at each step
    // keeps the hash below tableSize, so it can serve as an index: "ab" with size 101 gives 97,
    // then (97 * 64 + 98) % 101 = 44.
    for (; *text; ++text)
        hash = (hash * 64 + std::uint32_t(std::int32_t(static_cast<signed char>(*text)))) % tableSize;
    return hash;
}

std::uint32_t hashString(const char16_t* text, std::uint32_t tableSize)
{
    if (text == nullptr || tableSize == 0)
        return 0;
    std::uint32_t hash = 0;
    // Units are not sign-extended, so ASCII text hashes alike in both widths but other text may
    // not: with size 101, the unit 0xE9 gives 31 and the byte 0xE9 gives 45.
    for (; *text; ++text)
        hash = (hash * 64 + std::uint32_t(*text)) % tableSize;
    return hash;
}
