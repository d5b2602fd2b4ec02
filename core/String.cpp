/*
 * Implements the edits of an owned text: one heap buffer, a length and a width flag that must be
 * kept in step. The public overloads reduce their source to a raw pointer, a count and a width,
 * and private helpers do the rest: assignRaw replaces the text, matchWidth brings both sides to
 * one width, spliceRaw opens or closes the gap and copies. For edits, resize sizes the buffer but
 * leaves a nonzero length to its caller, which sets it once the characters are in place.
 * Conversions build the new buffer before they free the old one.
 */
#include "core/String.h"

#include "core/detail/TextWidth.h"
#include "platform/PlatformString.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using TextWidth::lengthOf;

namespace {
// Static storage, so the pointers that text8 and text16 return when there is no text to show stay
// valid and terminated.
constexpr char kEmpty8[] = "";
constexpr char16_t kEmpty16[] = u"";

std::size_t charSize(bool wide)
{
    return wide ? sizeof(char16_t) : sizeof(char);
}

void writeTerminator(void* buffer, std::int32_t index, bool wide)
{
    if (wide)
        static_cast<char16_t*>(buffer)[index] = 0;
    else
        static_cast<char*>(buffer)[index] = 0;
}

// Fills the characters from "from" up to, not including, "to" and writes no terminator. The
// character must point to a char16_t when wide is true and to a char otherwise.
void fill(void* buffer, std::int32_t from, std::int32_t to, const void* character, bool wide)
{
    if (wide)
        std::fill(static_cast<char16_t*>(buffer) + from, static_cast<char16_t*>(buffer) + to,
            *static_cast<const char16_t*>(character));
    else
        std::fill(static_cast<char*>(buffer) + from, static_cast<char*>(buffer) + to,
            *static_cast<const char*>(character));
}

// The count a zero-terminated source gives: clipped to its own length, or taken as it is.
template <typename Char> std::int32_t sourceCount(const Char* text, std::int32_t length, bool terminated)
{
    // Without a terminator to look for, the caller vouches that length characters can be read; the
    // default length of -1 then becomes 0.
    if (text == nullptr)
        return 0;
    if (terminated)
        return lengthOf(text, length);
    return std::max(length, 0);
}

std::int32_t viewCount(const ConstString& text, std::int32_t count)
{
    // Clips to the view's own length: 10 characters asked of a 4-character text give 4.
    if (text.rawBuffer() == nullptr)
        return 0;
    return count < 0 ? text.length() : std::min(count, text.length());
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
    // Copies by length rather than up to a terminator, so zeros stored inside the text survive.
    assignRaw(other.m_text, other.length(), other.isWide());
}

String::String(String&& other) noexcept
    : ConstString()
{
    take(other);
}

String& String::operator=(const String& other)
{
    // Self-assignment would otherwise take assignRaw's overlap path and allocate a copy for
    // nothing.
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
    // Converting frees the 16-bit buffer, so pointers got earlier from text16 become invalid. An
    // empty 16-bit string keeps its width and yields the static empty text, as does a string whose
    // conversion failed and which is therefore still 16-bit.
    if (isWide() && m_text && length() > 0)
        convertTo8Bit(CodePage::System);
    return (!isWide() && m_text) ? data8() : kEmpty8;
}

const char16_t* String::text16()
{
    if (!isWide() && m_text && length() > 0)
        convertTo16Bit(CodePage::System);
    return (isWide() && m_text) ? data16() : kEmpty16;
}

char String::charAt8(std::int32_t index)
{
    // Called for its conversion alone; the base class then reads the character from the converted
    // buffer.
    text8();
    return ConstString::charAt8(index);
}

char16_t String::charAt16(std::int32_t index)
{
    text16();
    return ConstString::charAt16(index);
}

// Changes the byte size and the width flag but converts no characters: after a change of width the
// old bytes mean nothing, and the caller must write new ones. The caller must also set the length
// before the next resize, because the present size is worked out from the length field.
bool String::resize(std::int32_t length, bool wide, bool fillWithSpaces)
{
    if (length < 0 || length > kMaxLength)
        return false;
    if (length == 0) {
        releaseBuffer();
        setWide(wide);
        return true;
    }
    const std::size_t wanted = (std::size_t(length) + 1) * charSize(wide);
    if (m_text) {
        const std::size_t present = (std::size_t(this->length()) + 1) * charSize(isWide());
        // Length and width give the size the buffer has at least; after a cut it may really be
        // larger, which costs a realloc and does no harm.
        if (wanted != present) {
            void* grown = std::realloc(const_cast<void*>(m_text), wanted);
            if (grown == nullptr)
                return false;
            m_text = grown;
            writeTerminator(grown, length, wide);
        } else if (wide && !isWide()) {
            // Equal byte sizes in different widths: three 8-bit characters and one 16-bit
            // character both take 4 bytes with their terminator. Going wide needs two zero bytes
            // at the end where 8-bit text left one. Going narrow needs nothing, as the last byte
            // is zero already.
            writeTerminator(const_cast<void*>(m_text), length, true);
        }
    } else {
        void* fresh = std::malloc(wanted);
        if (fresh == nullptr)
            return false;
        m_text = fresh;
        // A fresh buffer holds random bytes; a zero at the front makes it read as empty text until
        // the caller fills it.
        writeTerminator(fresh, 0, wide);
        writeTerminator(fresh, length, wide);
    }
    setWide(wide);
    // The length field still holds the old length here, so just the added characters become
    // spaces.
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
    // Text is decoded up to its first zero, so characters stored behind an embedded zero are
    // dropped by the conversion.
    const std::string_view bytes(data8(), std::size_t(lengthOf(data8(), length())));
    const auto units = Platform::decodeText(bytes, toTextEncoding(codePage));
    // The length was not 0 here, so an empty result counts as a failure. The 8-bit text is still
    // untouched at this point.
    if (!units || units->empty() || units->size() > std::size_t(kMaxLength))
        return false;
    auto* converted = static_cast<char16_t*>(std::malloc((units->size() + 1) * sizeof(char16_t)));
    if (converted == nullptr)
        return false;
    std::copy(units->begin(), units->end(), converted);
    converted[units->size()] = 0;
    std::free(const_cast<void*>(m_text));
    m_text = converted;
    setWide(true);
    setLength(static_cast<std::int32_t>(units->size()));
    return true;
}

bool String::convertTo8Bit(CodePage codePage)
{
    // Re-encoding 8-bit text takes two steps: it is widened as system code page text, then encoded
    // below in the code page asked for.
    if (!isWide()) {
        if (codePage == CodePage::System)
            return true;
        if (!convertTo16Bit(CodePage::System))
            return false;
    }
    if (m_text == nullptr || length() == 0) {
        releaseBuffer();
        setWide(false);
        return true;
    }
    // As in the other direction, the text ends at its first zero and the old buffer is freed only
    // after the new one is complete.
    const std::u16string_view units(data16(), std::size_t(lengthOf(data16(), length())));
    const auto bytes = Platform::encodeText(units, toTextEncoding(codePage));
    if (!bytes || bytes->empty() || bytes->size() > std::size_t(kMaxLength))
        return false;
    auto* converted = static_cast<char*>(std::malloc(bytes->size() + 1));
    if (converted == nullptr)
        return false;
    std::memcpy(converted, bytes->data(), bytes->size());
    converted[bytes->size()] = 0;
    std::free(const_cast<void*>(m_text));
    m_text = converted;
    setWide(false);
    setLength(static_cast<std::int32_t>(bytes->size()));
    return true;
}

bool String::fromUtf8(const char* text)
{
    // A null text becomes an empty string here, which the conversion then turns into an empty
    // 16-bit one and reports as success.
    assign(text);
    return convertTo16Bit(CodePage::UTF8);
}

bool String::fromCFString(const Platform::PlatformString* platformString, Platform::TextEncoding encoding)
{
    using Platform::TextEncoding;
    if (platformString == nullptr)
        return false;
    const std::size_t units = platformString->length();
    if (isWide()) {
        if (units == 0)
            return false;
        const auto bytes = platformString->getBytes(encoding == TextEncoding::Default ? TextEncoding::UTF16 : encoding,
            Platform::Unrepresentable::Fail, units * sizeof(char16_t));
        if (!bytes || bytes->empty())
            return false;
        // Rounds an odd byte count up to whole units, so 3 bytes give two units and the memcpy
        // stays inside the string. The zero fill supplies the missing half.
        std::u16string text((bytes->size() + 1) / sizeof(char16_t), u'\0');
        std::memcpy(text.data(), bytes->data(), bytes->size());
        // The count stops at the first zero unit, so the stored length can be shorter than what
        // was read.
        return assignRaw(text.data(), lengthOf(text.c_str()), true);
    }
    const TextEncoding narrowEncoding = encoding == TextEncoding::Default ? TextEncoding::ASCII : encoding;
    const auto bytes = platformString->getBytes(narrowEncoding, Platform::Unrepresentable::Fail,
        Platform::maxEncodedSize(units, narrowEncoding));
    if (!bytes)
        return false;
    return assignRaw(bytes->data(), lengthOf(bytes->c_str()), false);
}

String& String::assign(const char16_t* text, std::int32_t length, bool terminated)
{
    if (!isOwnText(text))
        assignRaw(text, sourceCount(text, length, terminated), true);
    return *this;
}

String& String::assign(const char* text, std::int32_t length, bool terminated)
{
    if (!isOwnText(text))
        assignRaw(text, sourceCount(text, length, terminated), false);
    return *this;
}

String& String::assign(const ConstString& other, std::int32_t length)
{
    if (!isOwnText(other.rawBuffer()))
        assignRaw(other.rawBuffer(), viewCount(other, length), other.isWide());
    return *this;
}

String& String::assign(char character, std::int32_t count)
{
    // A count of 0 or less empties the string and still sets its width. If resize fails, the old
    // text stays.
    if (count <= 0) {
        resize(0, false);
    } else if (resize(count, false)) {
        fill(buffer8(), 0, count, &character, false);
        setLength(count);
    }
    return *this;
}

String& String::assign(char16_t character, std::int32_t count)
{
    if (count <= 0) {
        resize(0, true);
    } else if (resize(count, true)) {
        fill(buffer16(), 0, count, &character, true);
        setLength(count);
    }
    return *this;
}

String& String::append(const ConstString& other, std::int32_t count)
{
    if (!isOwnText(other.rawBuffer()))
        appendPiece(other.rawBuffer(), viewCount(other, count), other.isWide());
    return *this;
}

String& String::append(const char16_t* text, std::int32_t count)
{
    if (text && !isOwnText(text))
        appendPiece(text, lengthOf(text, count), true);
    return *this;
}

String& String::append(const char* text, std::int32_t count)
{
    if (text && !isOwnText(text))
        appendPiece(text, lengthOf(text, count), false);
    return *this;
}

String& String::append(char character, std::int32_t count)
{
    // A single character goes through appendPiece, which gives an empty string the character's
    // width. A higher count keeps the string's width: three 8-bit characters appended to an empty
    // 16-bit string are widened and leave it 16-bit. If the character cannot be widened, nothing
    // is appended.
    if (count == 1) {
        appendPiece(&character, character ? 1 : 0, false);
    } else if (count > 1) {
        if (!isWide()) {
            appendRepeated(&character, count);
        } else if (const auto wide = TextWidth::widenChar(character)) {
            appendRepeated(&*wide, count);
        }
    }
    return *this;
}

String& String::append(char16_t character, std::int32_t count)
{
    // The string must be 16-bit before appendRepeated, which reads the character in the string's
    // own width.
    if (count == 1)
        appendPiece(&character, character ? 1 : 0, true);
    else if (count > 1 && convertTo16Bit(CodePage::System))
        appendRepeated(&character, count);
    return *this;
}

String& String::insertAt(std::int32_t index, const ConstString& other, std::int32_t count)
{
    return insertRange(index, other.rawBuffer(), viewCount(other, count), other.isWide());
}

String& String::insertAt(std::int32_t index, const char16_t* text, std::int32_t count)
{
    return insertRange(index, text, lengthOf(text, count), true);
}

String& String::insertAt(std::int32_t index, const char* text, std::int32_t count)
{
    return insertRange(index, text, lengthOf(text, count), false);
}

String& String::replace(std::int32_t index, std::int32_t removeCount, const ConstString& other, std::int32_t insertCount)
{
    return replaceRange(index, removeCount, other.rawBuffer(), viewCount(other, insertCount), other.isWide());
}

String& String::replace(std::int32_t index, std::int32_t removeCount, const char16_t* text, std::int32_t insertCount)
{
    return replaceRange(index, removeCount, text, lengthOf(text, insertCount), true);
}

String& String::replace(std::int32_t index, std::int32_t removeCount, const char* text, std::int32_t insertCount)
{
    return replaceRange(index, removeCount, text, lengthOf(text, insertCount), false);
}

String& String::remove(std::int32_t index, std::int32_t count)
{
    const std::int32_t oldLength = length();
    if (m_text == nullptr || oldLength == 0 || count == 0 || index < 0 || index >= oldLength)
        return *this;
    // The sum is formed in 64 bits, because index plus a very large count would overflow 32 bits.
    // After the clamp the plain sums below are in range.
    if (count < 0 || std::int64_t(index) + count > oldLength)
        count = oldLength - index;
    const std::size_t size = charSize(isWide());
    char* base = static_cast<char*>(const_cast<void*>(m_text));
    // Removing 2 characters at index 1 from "abcdef" moves the 3 characters "def" from index 3 to
    // index 1 and leaves "adef".
    std::memmove(base + std::size_t(index) * size, base + std::size_t(index + count) * size,
        std::size_t(oldLength - index - count) * size);
    const std::int32_t newLength = oldLength - count;
    // Written before the resize because a failed shrink writes no terminator of its own.
    writeTerminator(base, newLength, isWide());
    resize(newLength, isWide()); // a failed shrink keeps the larger buffer
    // Removing everything has freed the buffer and reset the length already. Otherwise the text is
    // recounted, so a zero stored inside it now ends it.
    if (m_text)
        setLength(isWide() ? lengthOf(data16(), newLength) : lengthOf(data8(), newLength));
    return *this;
}

bool String::setCharAt(std::int32_t index, char character)
{
    // The terminator already stands at this index, so there is nothing to cut.
    if (character == 0 && index == length())
        return true;
    if (index < 0)
        return false;
    char16_t wide = 0;
    if (isWide() && character != 0) {
        const auto converted = TextWidth::widenChar(character);
        if (!converted)
            return false;
        wide = *converted;
    }
    // storeCharAt reads just the value that fits the string's width, so the wide one may stay 0
    // for an 8-bit string.
    return storeCharAt(index, wide, character);
}

bool String::setCharAt(std::int32_t index, char16_t character)
{
    if (character == 0 && index == length())
        return true;
    if (index < 0)
        return false;
    char narrow = 0;
    if (!isWide() && character != 0) {
        // A character the code page cannot show would be stored as '?': refused instead.
        const auto converted = TextWidth::narrowCharExactly(character);
        if (!converted)
            return false;
        narrow = *converted;
    }
    return storeCharAt(index, character, narrow);
}

void String::take(String& other)
{
    // Taking from itself would free the buffer and then keep a pointer to it.
    if (&other == this)
        return;
    std::free(const_cast<void*>(m_text));
    m_text = other.m_text;
    setLength(other.length());
    setWide(other.isWide());
    // Without this, both destructors would free the same buffer.
    other.m_text = nullptr;
    other.setLength(0);
}

void String::swapContent(String& other)
{
    std::swap(m_text, other.m_text);
    // Length and width share one word with the reserved bit, so the bit is masked out of what is
    // exchanged and put back from each object's own word.
    const std::uint32_t mine = m_lengthAndFlags & ~kReservedBit;
    const std::uint32_t theirs = other.m_lengthAndFlags & ~kReservedBit;
    m_lengthAndFlags = (m_lengthAndFlags & kReservedBit) | theirs;
    other.m_lengthAndFlags = (other.m_lengthAndFlags & kReservedBit) | mine;
}

// The buffer must not be the one this string already holds, since that is freed first. The width
// is set before the length, because updateLength counts in characters of the current width.
void String::adoptBuffer(void* buffer, bool wide)
{
    std::free(const_cast<void*>(m_text));
    m_text = buffer;
    setWide(wide);
    updateLength();
}

void* String::detachBuffer()
{
    void* buffer = const_cast<void*>(m_text);
    m_text = nullptr;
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
    if (counted > kMaxLength) // longer than a String can say: cut at the limit
        writeTerminator(const_cast<void*>(m_text), kMaxLength, isWide());
    setLength(std::min(counted, kMaxLength));
}

// Sets the length to 0 too, which resize and the conversions of empty text rely on.
void String::releaseBuffer()
{
    std::free(const_cast<void*>(m_text));
    m_text = nullptr;
    setLength(0);
}

std::uint8_t* String::toStr255(std::uint8_t (&buffer)[256]) const
{
    // Set first so that each early return below leaves a valid empty text, with its length byte
    // and a terminator.
    buffer[0] = 0;
    buffer[1] = 0;
    String narrow;
    const String* source = this;
    if (isWide()) {
        // The method is const and a conversion works in place, so 16-bit text is converted in a
        // copy.
        narrow = *this;
        if (!narrow.convertTo8Bit(CodePage::System) || narrow.isWide())
            return buffer;
        source = &narrow;
    }
    if (source->m_text == nullptr)
        return buffer;
    const std::int32_t count = std::min(source->length(), 255);
    std::memcpy(buffer + 1, source->m_text, std::size_t(count));
    buffer[0] = static_cast<std::uint8_t>(count);
    // A terminator is added while there is room: 254 bytes put it at index 255, but 255 bytes fill
    // the buffer to its end and the length byte alone marks the text.
    if (count < 255)
        buffer[1 + count] = 0;
    return buffer;
}

String& String::fromStr255(const std::uint8_t* lengthPrefixed)
{
    if (lengthPrefixed == nullptr)
        assignRaw(nullptr, 0, false);
    else
        assignRaw(lengthPrefixed + 1, lengthPrefixed[0], false);
    return *this;
}

bool String::isOwnText(const void* text) const
{
    return text != nullptr && text == m_text;
}

// Unlike isOwnText, which matches just the start of the buffer, this finds an address anywhere in
// the text, terminator included. The addresses are compared as integers because ordering pointers
// into unrelated objects gives no specified result.
bool String::pointsIntoBuffer(const void* text) const
{
    if (m_text == nullptr || text == nullptr)
        return false;
    const auto start = reinterpret_cast<std::uintptr_t>(m_text);
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    return address >= start && address < start + (std::size_t(length()) + 1) * charSize(isWide());
}

bool String::assignRaw(const void* text, std::int32_t count, bool wide)
{
    if (count <= 0 || text == nullptr)
        return resize(0, wide);
    // Must come before resize, whose realloc may move or cut the very characters to be copied. The
    // copy has no buffer yet, so its own assignRaw call cannot come back to this branch, and take
    // then hands its buffer over.
    if (pointsIntoBuffer(text)) {
        String copy;
        if (!copy.assignRaw(text, count, wide))
            return false;
        take(copy);
        return true;
    }
    if (!resize(count, wide))
        return false;
    std::memcpy(const_cast<void*>(m_text), text, std::size_t(count) * charSize(wide));
    writeTerminator(const_cast<void*>(m_text), count, wide);
    setLength(count);
    return true;
}

// Replaces removeCount characters at the index by count characters of text, which must already be
// in this string's width. Needs index plus removeCount to lie within the text, as the size of the
// tail is worked out from them. With index 1, removeCount 2 and "XYZ", "abcdef" becomes "aXYZdef":
// the tail "def" moves from index 3 to 4, then the 3 new characters fill the gap.
bool String::spliceRaw(std::int32_t index, std::int32_t removeCount, const void* text, std::int32_t count)
{
    // Growing the buffer or moving the tail would change a source inside it, so the source is
    // copied out first.
    if (count > 0 && pointsIntoBuffer(text)) {
        String copy;
        if (!copy.assignRaw(text, count, isWide()))
            return false;
        return spliceRaw(index, removeCount, copy.m_text, count);
    }
    const std::int32_t oldLength = length();
    const std::int64_t newLength = std::int64_t(oldLength) - removeCount + count;
    if (newLength > kMaxLength)
        return false;
    // Just growth resizes, and it must happen before the tail moves up. Shorter text stays in the
    // larger buffer.
    if (newLength > oldLength && !resize(static_cast<std::int32_t>(newLength), isWide()))
        return false;
    if (m_text == nullptr)
        return true;
    const std::size_t size = charSize(isWide());
    char* base = static_cast<char*>(const_cast<void*>(m_text));
    // Source and target of the tail can overlap, so this has to be memmove.
    std::memmove(base + std::size_t(index + count) * size, base + std::size_t(index + removeCount) * size,
        std::size_t(oldLength - index - removeCount) * size);
    if (count > 0)
        std::memcpy(base + std::size_t(index) * size, text, std::size_t(count) * size);
    writeTerminator(base, static_cast<std::int32_t>(newLength), isWide());
    setLength(static_cast<std::int32_t>(newLength));
    return true;
}

// May replace text and count: for 8-bit text and a 16-bit string they then describe the holder's
// buffer, so the holder must live until the edit is done. The count can change as well, since
// several bytes may decode to one unit; callers must test it afterwards, not before.
bool String::matchWidth(const void*& text, std::int32_t& count, bool textWide, String& holder)
{
    if (textWide == isWide())
        return true;
    // Widens this string in place, which may change its length; positions worked out earlier from
    // the length have to be checked again.
    if (textWide)
        return convertTo16Bit(CodePage::System);
    holder.assignRaw(text, count, false);
    if (!holder.convertTo16Bit(CodePage::System))
        return false;
    text = holder.m_text;
    count = holder.length();
    return true;
}

void String::appendPiece(const void* text, std::int32_t count, bool textWide)
{
    // An empty string has no characters to preserve, so it takes over the width of the text
    // instead of converting anything.
    if (length() == 0) {
        assignRaw(text, count, textWide);
        return;
    }
    String holder;
    if (matchWidth(text, count, textWide, holder) && count > 0)
        spliceRaw(length(), 0, text, count);
}

// The character must point to one of the string's own width. Too long a result or a failed resize
// leaves text and length as they were.
void String::appendRepeated(const void* character, std::int32_t count)
{
    const std::int32_t oldLength = length();
    const std::int64_t newLength = std::int64_t(oldLength) + count;
    if (newLength > kMaxLength || !resize(static_cast<std::int32_t>(newLength), isWide()))
        return;
    fill(const_cast<void*>(m_text), oldLength, static_cast<std::int32_t>(newLength), character, isWide());
    setLength(static_cast<std::int32_t>(newLength));
}

String& String::insertRange(std::int32_t index, const void* text, std::int32_t count, bool textWide)
{
    if (text == nullptr || index < 0 || index > length())
        return *this;
    String holder;
    if (matchWidth(text, count, textWide, holder) && count > 0)
        spliceRaw(index, 0, text, count);
    return *this;
}

String& String::replaceRange(std::int32_t index, std::int32_t removeCount, const void* text, std::int32_t count,
    bool textWide)
{
    if (text == nullptr || index < 0 || index > length())
        return *this;
    String holder;
    if (!matchWidth(text, count, textWide, holder))
        return *this;
    // Clamped after matchWidth because widening may have changed the length. Should the index now
    // lie past the end, the count comes out negative and nothing is replaced.
    if (removeCount < 0 || std::int64_t(index) + removeCount > length())
        removeCount = length() - index;
    if (removeCount > 0)
        spliceRaw(index, removeCount, text, count);
    return *this;
}

bool String::extendTo(std::int32_t length)
{
    if (!resize(length, isWide(), true))
        return false;
    setLength(length);
    return true;
}

// Both forms of the character are passed and the string's width picks one; a zero in that form
// means a cut.
bool String::storeCharAt(std::int32_t index, char16_t wideCharacter, char narrowCharacter)
{
    const bool cuts = isWide() ? wideCharacter == 0 : narrowCharacter == 0;
    // Setting 'x' at index 5 of "ab" extends the text to 6 characters, three spaces and the slot
    // that 'x' then takes. A zero at index 5 extends it to 5 characters and is done, as the
    // terminator already stands there.
    if (index >= length()) {
        if (!extendTo(cuts ? index : index + 1))
            return false;
        if (cuts)
            return true;
    }
    if (m_text == nullptr)
        return false;
    if (isWide())
        buffer16()[index] = wideCharacter;
    else
        buffer8()[index] = narrowCharacter;
    // The new zero shortens the text while the buffer keeps its size. Counting from the start also
    // stops at a zero stored earlier.
    if (cuts)
        setLength(isWide() ? lengthOf(data16(), length()) : lengthOf(data8(), length()));
    return true;
}
