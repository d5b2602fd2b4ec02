/*
 * Finds and counts characters or parts of a text, forward and backward, and reports positions from
 * 0 or -1 when there is no match. The public methods first bring the text and what is sought to
 * one width, then call a template for that width. Part searches go through findText, which widens
 * both operands unless both are narrow; character searches leave the text alone and convert the
 * character instead. Forward searches share the bounds from forwardRange, and counting is a
 * repeated forward search.
 */
#include "core/text/ConstString.h"

#include "core/detail/TextMatching.h"
#include "core/detail/TextWidth.h"

#include <algorithm>
#include <optional>

using namespace Core::detail::TextMatching;
using Core::detail::TextWidth::Operand16;
using Core::detail::TextWidth::view16;
using Core::detail::TextWidth::view8;

namespace {

// Positions a forward search tries: from max(start, 0) to before the end bound, which is
// endIndex + 1 when endIndex lies inside the text, else its length.
struct ForwardRange {
    std::size_t first;
    std::size_t end;
};

ForwardRange forwardRange(std::size_t length, std::int32_t start, std::int32_t endIndex)
{
    // The end index is inclusive and limits where a match starts, not where it ends. For length
    // 10, start -3 and end index 4 the range is 0 to 5; a start of 12 gives 12 to 10, which is
    // empty.
    const std::size_t end = (endIndex >= 0 && std::size_t(endIndex) < length) ? std::size_t(endIndex) + 1 : length;
    return { std::size_t(std::max(start, 0)), end };
}

template <typename Char>
std::int32_t findTextForward(std::basic_string_view<Char> text, std::basic_string_view<Char> part, std::int32_t start,
    std::int32_t endIndex, CaseMode mode)
{
    const auto [first, end] = forwardRange(text.size(), start, endIndex);
    if (mode == CaseMode::Sensitive) {
        // find knows no end bound and may return a match that starts too late. As it returns the
        // lowest position, no earlier match is lost by rejecting that one.
        const std::size_t found = first < end ? text.find(part, first) : text.npos;
        return (found != text.npos && found < end) ? static_cast<std::int32_t>(found) : -1;
    }
    // The second condition keeps substr from returning a shorter piece near the end of the text.
    for (std::size_t position = first; position < end && position + part.size() <= text.size(); ++position) {
        if (regionEquals(text.substr(position, part.size()), part, mode))
            return static_cast<std::int32_t>(position);
    }
    return -1;
}

template <typename Char>
std::int32_t findTextBackward(
    std::basic_string_view<Char> text, std::basic_string_view<Char> part, std::int32_t start, CaseMode mode)
{
    if (text.empty())
        return -1;
    // The start is the highest position at which a match may begin; a negative one or one past the
    // end means the last character. In "abcabc", "abc" is found at 3 from start -1 and at 0 from
    // start 2. The subtraction relies on the text not being empty.
    const std::size_t first = (start >= 0 && std::size_t(start) < text.size()) ? std::size_t(start) : text.size() - 1;
    if (mode == CaseMode::Sensitive) {
        const std::size_t found = text.rfind(part, first);
        return found != text.npos ? static_cast<std::int32_t>(found) : -1;
    }
    // Testing before the decrement lets the unsigned index visit 0 and stop there without
    // wrapping.
    for (std::size_t position = first + 1; position-- > 0;) {
        if (position + part.size() <= text.size() && regionEquals(text.substr(position, part.size()), part, mode))
            return static_cast<std::int32_t>(position);
    }
    return -1;
}

template <typename Char> bool sameCharacter(Char a, Char b, CaseMode mode)
{
    // Case folding depends on the width: 8-bit characters fold only in ASCII, while 16-bit ones
    // from 0x80 up use the platform's rule.
    if (mode == CaseMode::Insensitive)
        return ConstString::toLowerChar(a) == ConstString::toLowerChar(b);
    return a == b;
}

// The character as this view's width holds it; nothing when it cannot be converted (an 8-bit 0
// has no 16-bit form).
std::optional<char16_t> asWide(char character)
{
    return character == 0 ? std::nullopt : Core::detail::TextWidth::widenChar(character);
}

template <typename Char>
std::int32_t findCharForward(
    std::basic_string_view<Char> text, Char character, std::int32_t start, std::int32_t endIndex, CaseMode mode)
{
    const auto [first, end] = forwardRange(text.size(), start, endIndex);
    // The terminator is not tried here, unlike in the backward search.
    for (std::size_t position = first; position < end; ++position) {
        if (sameCharacter(text[position], character, mode))
            return static_cast<std::int32_t>(position);
    }
    return -1;
}

// A negative start, or one past the end, begins at the terminator, which holds the character 0.
template <typename Char>
std::int32_t findCharBackward(std::basic_string_view<Char> text, Char character, std::int32_t start, CaseMode mode)
{
    const std::size_t first = start < 0 ? text.size() : std::min(std::size_t(start), text.size());
    for (std::size_t position = first + 1; position-- > 0;) {
        // The view ends before the terminator, so its position is answered with 0 instead of being
        // read. Searching "abc" backward for character 0 from -1 therefore gives 3.
        const Char here = position < text.size() ? text[position] : Char(0);
        if (sameCharacter(here, character, mode))
            return static_cast<std::int32_t>(position);
    }
    return -1;
}

template <typename Char>
std::int32_t countCharacter(std::basic_string_view<Char> text, Char character, std::int32_t start, CaseMode mode)
{
    std::int32_t count = 0;
    // Each search resumes one past the last match, so no match is counted twice. In "banana", 'a'
    // from start 2 is found at 3 and 5, which makes 2.
    for (std::int32_t position = findCharForward(text, character, start, -1, mode); position >= 0;
         position = findCharForward(text, character, position + 1, -1, mode))
        ++count;
    return count;
}

// The number of characters of the other text to look for: its length, or count when smaller.
std::int32_t partLength(const ConstString& other, std::int32_t count)
{
    const std::int32_t length = other.isEmpty() ? 0 : other.length();
    // A negative count takes the whole other text, as does one that is too large.
    return (count >= 0 && count < length) ? count : length;
}

enum class Direction { Forward, Backward };

// Searches for the first characters of the other text; an operand of the other width is widened
// on a copy, and when that fails nothing is found.
std::int32_t findText(const ConstString& text, const ConstString& other, std::int32_t count, std::int32_t start,
    std::int32_t endIndex, CaseMode mode, Direction direction)
{
    const std::int32_t length = partLength(other, count);
    // This also covers a count of 0: an empty part is not found anywhere, not even at the start
    // position.
    if (length <= 0 || text.isEmpty())
        return -1;
    const ConstString part(other, 0, length);
    // The parameters are generic so that one lambda serves both the 8-bit and the 16-bit views.
    auto search = [&](auto haystack, auto needle) {
        return direction == Direction::Forward ? findTextForward(haystack, needle, start, endIndex, mode)
                                               : findTextBackward(haystack, needle, start, mode);
    };
    if (!text.isWide() && !part.isWide())
        return search(view8(text), view8(part));
    const Operand16 wideText(text), widePart(part);
    if (!wideText.isValid() || !widePart.isValid())
        return -1;
    return search(wideText.view(), widePart.view());
}

} // namespace

std::int32_t ConstString::findNext(
    std::int32_t start, const ConstString& other, std::int32_t count, CaseMode mode, std::int32_t endIndex) const
{
    return findText(*this, other, count, start, endIndex, mode, Direction::Forward);
}

std::int32_t ConstString::findPrev(
    std::int32_t start, const ConstString& other, std::int32_t count, CaseMode mode) const
{
    // The end index goes unused in a backward search, so -1 is only a filler.
    return findText(*this, other, count, start, -1, mode, Direction::Backward);
}

std::int32_t ConstString::findNext(std::int32_t start, char character, CaseMode mode, std::int32_t endIndex) const
{
    if (!isWide())
        return findCharForward(view8(*this), character, start, endIndex, mode);
    // Character 0 has no wide form here, so looking for an 8-bit 0 in a wide text gives -1.
    const auto wide = asWide(character);
    return wide ? findCharForward(view16(*this), *wide, start, endIndex, mode) : -1;
}

std::int32_t ConstString::findNext(std::int32_t start, char16_t character, CaseMode mode, std::int32_t endIndex) const
{
    if (isWide())
        return findCharForward(view16(*this), character, start, endIndex, mode);
    const auto narrow = Core::detail::TextWidth::narrowChar(character);
    // A character without an 8-bit form cannot occur in a narrow text, so the answer is -1 without
    // a search.
    return narrow ? findCharForward(view8(*this), *narrow, start, endIndex, mode) : -1;
}

std::int32_t ConstString::findPrev(std::int32_t start, char character, CaseMode mode) const
{
    // The backward search also tries the terminator, so without this test character 0 could be
    // found at position 0 of an empty text.
    if (isEmpty())
        return -1;
    if (!isWide())
        return findCharBackward(view8(*this), character, start, mode);
    const auto wide = asWide(character);
    return wide ? findCharBackward(view16(*this), *wide, start, mode) : -1;
}

std::int32_t ConstString::findPrev(std::int32_t start, char16_t character, CaseMode mode) const
{
    if (isEmpty())
        return -1;
    if (isWide())
        return findCharBackward(view16(*this), character, start, mode);
    const auto narrow = Core::detail::TextWidth::narrowChar(character);
    return narrow ? findCharBackward(view8(*this), *narrow, start, mode) : -1;
}

std::int32_t ConstString::countOccurrences(char character, std::int32_t start, CaseMode mode) const
{
    if (!isWide())
        return countCharacter(view8(*this), character, start, mode);
    const auto wide = asWide(character);
    // A character that cannot be converted gives -1, not 0, so callers that add up counts must
    // check the sign.
    return wide ? countCharacter(view16(*this), *wide, start, mode) : -1;
}

std::int32_t ConstString::countOccurrences(char16_t character, std::int32_t start, CaseMode mode) const
{
    if (isWide())
        return countCharacter(view16(*this), character, start, mode);
    const auto narrow = Core::detail::TextWidth::narrowChar(character);
    // As in the 8-bit overload, -1 means the character has no form in this text's width, while 0
    // means it was sought and not found.
    return narrow ? countCharacter(view8(*this), *narrow, start, mode) : -1;
}
