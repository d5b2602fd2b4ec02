/*
 * Edits the text in either width by reducing the public calls to a few raw steps. Whole
 * assignments go through assignRaw, insertions and replacements through spliceRaw, and removals
 * through cutTo. When text and string differ in width, matchWidth widens the 8-bit side, so
 * nothing is narrowed on the way. The raw steps size the buffer first, then write the units, and
 * set the length last; code that keeps a buffer pointer must fetch it again after a resize.
 */
#include "core/text/String.h"

#include "core/detail/StringBuffer.h"
#include "core/detail/TextWidth.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The edits: assign, append, insert, replace, remove, set a character, and the raw steps they share.

using Core::detail::TextWidth::lengthOf;
using namespace Core::detail::StringBuffer;
String& String::assign(const char16_t* text, std::int32_t length, bool terminated)
{
    // Passing the string's own buffer start is a no-op, even with a smaller length, so this call
    // cannot be used to shorten the text.
    if (!isOwnText(text))
        // A failed allocation leaves the string empty.
        static_cast<void>(assignRaw(text, sourceCount(text, length, terminated), true));
    return *this;
}

String& String::assign(const char* text, std::int32_t length, bool terminated)
{
    if (!isOwnText(text))
        // A failed allocation leaves the string empty.
        static_cast<void>(assignRaw(text, sourceCount(text, length, terminated), false));
    return *this;
}

String& String::assign(const ConstString& other, std::int32_t length)
{
    if (!isOwnText(other.rawBuffer()))
        // A failed allocation leaves the string empty.
        static_cast<void>(assignRaw(other.rawBuffer(), viewCount(other, length), other.isWide()));
    return *this;
}

String& String::assign(char character, std::int32_t count)
{
    // A count of zero or less empties the string but still switches it to 8-bit, as a positive
    // count would.
    if (count <= 0) {
        static_cast<void>(resize(0, false)); // shrinking to nothing cannot fail
    } else if (resize(count, false)) {
        fill(buffer8(), 0, count, &character, false);
        setLength(count);
    }
    return *this;
}

String& String::assign(char16_t character, std::int32_t count)
{
    if (count <= 0) {
        static_cast<void>(resize(0, true)); // shrinking to nothing cannot fail
    } else if (resize(count, true)) {
        fill(buffer16(), 0, count, &character, true);
        setLength(count);
    }
    return *this;
}

String& String::append(const ConstString& other, std::int32_t count)
{
    // Appending a string to itself through its own buffer start does nothing; it does not double
    // the text.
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
    if (count == 1) {
        // A zero character is passed on with count 0, so it never becomes part of the text.
        appendPiece(&character, character ? 1 : 0, false);
    } else if (count > 1) {
        // appendRepeated copies the unit as it stands, so the character must first be in the
        // string's own width. If it cannot be widened, nothing is appended.
        if (!isWide()) {
            appendRepeated(&character, count);
        } else if (const auto wide = Core::detail::TextWidth::widenChar(character)) {
            appendRepeated(&*wide, count);
        }
    }
    return *this;
}

String& String::append(char16_t character, std::int32_t count)
{
    // The string is widened before a repeated append because appendRepeated fills in the string's
    // current width.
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

String& String::replace(
    std::int32_t index, std::int32_t removeCount, const ConstString& other, std::int32_t insertCount)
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
    // A negative count means up to the end, and so does one that runs past it: with length 10,
    // index 7 and count 5, the sum 12 is too large and count becomes 3. The sum is taken in 64
    // bits so that a huge count cannot overflow.
    if (count < 0 || std::int64_t(index) + count > oldLength)
        count = oldLength - index;
    const std::size_t size = charSize(isWide());
    char* base = static_cast<char*>(const_cast<void*>(m_text));
    // Source and target overlap when the tail slides down, hence memmove. The terminator is not
    // moved along; cutTo writes it.
    std::memmove(base + std::size_t(index) * size, base + std::size_t(index + count) * size,
        std::size_t(oldLength - index - count) * size);
    cutTo(oldLength - count);
    return *this;
}

bool String::setCharAt(std::int32_t index, char character)
{
    // The terminator already stands at this position, so storing a zero there succeeds without
    // touching the buffer.
    if (character == 0 && index == length())
        return true;
    if (index < 0)
        return false;
    char16_t wide = 0;
    // A zero needs no conversion: both width variants stay 0, which storeCharAt reads as a request
    // to cut the text.
    if (isWide() && character != 0) {
        const auto converted = Core::detail::TextWidth::widenChar(character);
        if (!converted)
            return false;
        wide = *converted;
    }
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
        const auto converted = Core::detail::TextWidth::narrowCharExactly(character);
        if (!converted)
            return false;
        narrow = *converted;
    }
    return storeCharAt(index, character, narrow);
}

bool String::isOwnText(const void* text) const
{
    // Compares only with the start of the buffer. Pointers further inside are caught by
    // pointsIntoBuffer.
    return text != nullptr && text == m_text;
}

bool String::pointsIntoBuffer(const void* text) const
{
    if (m_text == nullptr || text == nullptr)
        return false;
    const auto start = reinterpret_cast<std::uintptr_t>(m_text);
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    // The range includes the terminator: 16-bit text of length 4 covers (4 + 1) * 2 = 10 bytes.
    // The comparison uses integers because ordering pointers into unrelated buffers is not
    // defined.
    return address >= start && address < start + (std::size_t(length()) + 1) * charSize(isWide());
}

bool String::assignRaw(const void* text, std::int32_t count, bool wide)
{
    // Null or empty input empties the string and still sets the requested width.
    if (count <= 0 || text == nullptr)
        return resize(0, wide);
    // Resizing could move or release the very text being read, so a source inside this buffer is
    // copied first. The recursion ends there, since the new string has no buffer for the source to
    // lie in.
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

// Replaces removeCount units at index with count units of text. The caller must have matched the
// text to the string's width and kept index and removeCount within the length; neither is checked
// here. A result beyond kMaxLength is refused before anything changes.
bool String::spliceRaw(std::int32_t index, std::int32_t removeCount, const void* text, std::int32_t count)
{
    if (count > 0 && pointsIntoBuffer(text)) {
        String copy;
        if (!copy.assignRaw(text, count, isWide()))
            return false;
        return spliceRaw(index, removeCount, copy.m_text, count);
    }
    const std::int32_t oldLength = length();
    // With length 10, index 2, removeCount 3 and count 5, the new length is 12 and the 5 units
    // from position 5 move to position 7.
    const std::int64_t newLength = std::int64_t(oldLength) - removeCount + count;
    if (newLength > kMaxLength)
        return false;
    // Only growth resizes, and it must come before the tail moves up into the new space. A shorter
    // result stays in the present buffer.
    if (newLength > oldLength && !resize(static_cast<std::int32_t>(newLength), isWide()))
        return false;
    // With no buffer at this point the new length is 0, so there is nothing to move or terminate.
    if (m_text == nullptr)
        return true;
    const std::size_t size = charSize(isWide());
    char* base = static_cast<char*>(const_cast<void*>(m_text));
    // The tail moves before the new text is written, which would otherwise overwrite it.
    std::memmove(base + std::size_t(index + count) * size, base + std::size_t(index + removeCount) * size,
        std::size_t(oldLength - index - removeCount) * size);
    if (count > 0)
        std::memcpy(base + std::size_t(index) * size, text, std::size_t(count) * size);
    writeTerminator(base, static_cast<std::int32_t>(newLength), isWide());
    setLength(static_cast<std::int32_t>(newLength));
    return true;
}

// Brings text and string to one width. Wide text widens the string itself; 8-bit text for a wide
// string is converted in holder, and text and count are redirected there. The caller must
// therefore keep holder alive as long as it uses text, and must test count only after this call.
bool String::matchWidth(const void*& text, std::int32_t& count, bool textWide, String& holder)
{
    if (textWide == isWide())
        return true;
    if (textWide)
        return convertTo16Bit(CodePage::System);
    static_cast<void>(holder.assignRaw(text, count, false)); // a failed allocation leaves the string empty
    if (!holder.convertTo16Bit(CodePage::System))
        return false;
    text = holder.m_text;
    count = holder.length();
    return true;
}

void String::appendPiece(const void* text, std::int32_t count, bool textWide)
{
    // An empty string takes on the width of the piece, so no conversion is needed and its former
    // width is lost.
    if (length() == 0) {
        static_cast<void>(assignRaw(text, count, textWide)); // a failed allocation leaves the string empty
        return;
    }
    String holder;
    if (matchWidth(text, count, textWide, holder) && count > 0)
        static_cast<void>(spliceRaw(length(), 0, text, count)); // a failed allocation leaves the string as it was
}

// The character must point to one unit of the string's current width. If the result would be too
// long or the resize fails, the length stays as it was.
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
    // An index equal to the length is allowed and appends.
    if (text == nullptr || index < 0 || index > length())
        return *this;
    String holder;
    if (matchWidth(text, count, textWide, holder) && count > 0)
        static_cast<void>(spliceRaw(index, 0, text, count)); // a failed allocation leaves the string as it was
    return *this;
}

String& String::replaceRange(
    std::int32_t index, std::int32_t removeCount, const void* text, std::int32_t count, bool textWide)
{
    if (text == nullptr || index < 0 || index > length())
        return *this;
    String holder;
    if (!matchWidth(text, count, textWide, holder))
        return *this;
    // As in remove, a negative or overlong count reaches to the end: length 8, index 5 and
    // removeCount 9 give 3.
    if (removeCount < 0 || std::int64_t(index) + removeCount > length())
        removeCount = length() - index;
    // When nothing is to be removed, nothing is inserted either, so a replacement at the very end
    // or with count 0 leaves the characters alone. Use insertAt for that.
    if (removeCount > 0)
        // A failed allocation leaves the string as it was.
        static_cast<void>(spliceRaw(index, removeCount, text, count));
    return *this;
}

bool String::extendTo(std::int32_t length)
{
    if (!resize(length, isWide(), true))
        return false;
    setLength(length);
    return true;
}

void String::cutTo(std::int32_t length)
{
    if (m_text == nullptr)
        return;
    // The terminator goes in before the resize, so the text is properly ended even if the larger
    // buffer is kept.
    writeTerminator(const_cast<void*>(m_text), length, isWide());
    static_cast<void>(resize(length, isWide())); // a failed shrink keeps the larger buffer
    if (m_text)
        setLength(isWide() ? lengthOf(data16(), length) : lengthOf(data8(), length));
}

// Takes the character in both widths and uses the one that fits the string. A zero cuts the text
// at index; an index past the end extends it.
bool String::storeCharAt(std::int32_t index, char16_t wideCharacter, char narrowCharacter)
{
    const bool cuts = isWide() ? wideCharacter == 0 : narrowCharacter == 0;
    if (index >= length()) {
        // With length 3, storing a letter at index 5 extends the text to 6, while a zero there
        // extends it to 5 and needs no store of its own.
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
    // The length is measured again, so the zero just stored becomes the end: "abcdef" with a zero
    // at index 2 has length 2.
    if (cuts)
        setLength(isWide() ? lengthOf(data16(), length()) : lengthOf(data8(), length()));
    return true;
}
