/*
 * Orders two texts, tests one for the other at its start or end, and finds where they first
 * differ, for operands of either character width. The public methods bring both operands to views
 * of one width, widening a narrow one when the other is wide, and hand them to templates that do
 * the work. Widening can fail, so isValid() is tested before a widened view is used, and the
 * result for a failure differs between methods. Both compare overloads are compareAt from index 0,
 * and contains relies on the forward search.
 */
#include "core/text/ConstString.h"

#include "core/detail/TextMatching.h"
#include "core/detail/TextWidth.h"

#include <algorithm>

using namespace Core::detail::TextMatching;
using Core::detail::TextWidth::Operand16;
using Core::detail::TextWidth::view16;
using Core::detail::TextWidth::view8;

namespace {

template <typename Char>
std::int32_t compareTexts(
    std::basic_string_view<Char> left, std::basic_string_view<Char> right, std::int32_t count, CaseMode mode)
{
    // A negative count means no limit. A count beyond the end of a text is harmless, as substr
    // stops at the end.
    if (count >= 0) {
        left = left.substr(0, std::size_t(count));
        right = right.substr(0, std::size_t(count));
    }
    return compareUnits(left, right, mode);
}

// Both texts walked together; runs of digits are compared as numbers at the position where both
// have a digit. Advances both indices past the runs; 0 when the runs are equal.
template <typename Char>
std::int32_t compareDigitRuns(
    std::basic_string_view<Char> left, std::size_t& i, std::basic_string_view<Char> right, std::size_t& j)
{
    auto skipZeros = [](std::basic_string_view<Char> text, std::size_t index) {
        while (index < text.size() && text[index] == Char('0'))
            ++index;
        return index;
    };
    auto skipDigits = [](std::basic_string_view<Char> text, std::size_t index) {
        while (index < text.size() && isAsciiDigit(text[index]))
            ++index;
        return index;
    };
    // Leading zeros are set aside so that the count of remaining digits decides first: "10" is
    // above "9" because 2 digits beat 1. No number is ever built, so a run of any length cannot
    // overflow.
    const std::size_t leftStart = skipZeros(left, i), rightStart = skipZeros(right, j);
    const std::size_t leftEnd = skipDigits(left, leftStart), rightEnd = skipDigits(right, rightStart);
    const std::size_t leftDigits = leftEnd - leftStart, rightDigits = rightEnd - rightStart;
    if (leftDigits != rightDigits)
        return leftDigits < rightDigits ? -1 : 1;
    for (std::size_t k = 0; k < leftDigits; ++k) {
        if (left[leftStart + k] != right[rightStart + k])
            return left[leftStart + k] < right[rightStart + k] ? -1 : 1;
    }
    // Equal values are told apart by their zeros, more zeros ranking higher: "007" against "7" has
    // 2 against 0 and gives 1.
    const std::size_t leftZeros = leftStart - i, rightZeros = rightStart - j;
    if (leftZeros != rightZeros)
        return leftZeros > rightZeros ? 1 : -1;
    // The indices move only when the runs are equal; on any other result the caller stops and does
    // not need them.
    i = leftEnd;
    j = rightEnd;
    return 0;
}

template <typename Char>
std::int32_t compareNaturalTexts(std::basic_string_view<Char> left, std::basic_string_view<Char> right, CaseMode mode)
{
    std::size_t i = 0, j = 0;
    while (i < left.size() && j < right.size()) {
        if (isAsciiDigit(left[i]) && isAsciiDigit(right[j])) {
            if (const std::int32_t order = compareDigitRuns(left, i, right, j))
                return order;
            // Both indices already stand behind the runs, so the single steps below must be
            // skipped.
            continue;
        }
        std::int32_t a = unitValue(left[i]), b = unitValue(right[j]);
        if (mode == CaseMode::Insensitive) {
            a = upperAscii(a);
            b = upperAscii(b);
        }
        // Only the sign of the result has a meaning here, not its size.
        if (a != b)
            return a - b;
        ++i;
        ++j;
    }
    // One text has run out without a difference, so the one with characters left ranks higher:
    // "file2a" comes after "file2".
    if (i < left.size())
        return 1;
    return j < right.size() ? -1 : 0;
}

// Order of two texts where at least one is empty; nothing when both have text.
std::optional<std::int32_t> orderOfEmpty(bool leftEmpty, bool rightEmpty)
{
    if (leftEmpty && rightEmpty)
        return 0;
    if (rightEmpty)
        return 1;
    if (leftEmpty)
        return -1;
    return std::nullopt;
}

enum class Edge { Start, End };

template <typename Char>
bool hasAtEdge(std::basic_string_view<Char> text, std::basic_string_view<Char> part, Edge edge, CaseMode mode)
{
    // This test must come first, since the unsigned subtraction below would wrap for a longer
    // part. For "report.txt" and ".txt" the end offset is 10 - 4 = 6.
    if (part.size() > text.size())
        return false;
    const std::size_t offset = edge == Edge::Start ? 0 : text.size() - part.size();
    return regionEquals(text.substr(offset, part.size()), part, mode);
}

template <typename Char>
std::int32_t firstDifference(std::basic_string_view<Char> left, std::basic_string_view<Char> right, CaseMode mode)
{
    // The loop includes the index just past the shorter text, where a missing character reads as
    // 0. So "abc" and "abcd" differ at 3, while two equal texts reach 0 against 0 and give -1.
    for (std::size_t i = 0; i <= left.size() && i <= right.size(); ++i) {
        Char a = i < left.size() ? left[i] : Char(0);
        Char b = i < right.size() ? right[i] : Char(0);
        if (mode == CaseMode::Insensitive) {
            a = ConstString::toLowerChar(a);
            b = ConstString::toLowerChar(b);
        }
        if (a != b)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

} // namespace

std::int32_t ConstString::compare(const ConstString& other, std::int32_t count, CaseMode mode) const
{
    return compareAt(0, other, count, mode);
}

std::int32_t ConstString::compare(const ConstString& other, CaseMode mode) const
{
    return compareAt(0, other, -1, mode);
}

std::int32_t ConstString::compareAt(
    std::int32_t index, const ConstString& other, std::int32_t count, CaseMode mode) const
{
    if (count == 0)
        return 0;
    // Emptiness is judged on the whole texts, before index and count apply.
    if (const auto order = orderOfEmpty(isEmpty(), other.isEmpty()))
        return *order;
    index = std::max(index, 0);
    // Nothing is left of this text while the other one has characters, so this one ranks lower.
    if (index >= length())
        return -1;
    if (isWide() == other.isWide()) {
        return isWide() ? compareTexts(view16(*this).substr(std::size_t(index)), view16(other), count, mode)
                        : compareTexts(view8(*this).substr(std::size_t(index)), view8(other), count, mode);
    }
    if (isWide()) {
        const Operand16 widened(other);
        // A narrow text that cannot be widened ranks after the wide one whichever side it is on:
        // -1 here, 1 in the mirrored case below.
        return widened.isValid() ? compareTexts(view16(*this).substr(std::size_t(index)), widened.view(), count, mode)
                                 : -1;
    }
    // The index was checked against the narrow text's length, so the tail is cut off before it is
    // widened.
    const Operand16 widened(ConstString(*this, index));
    return widened.isValid() ? compareTexts(widened.view(), view16(other), count, mode) : 1;
}

std::int32_t ConstString::compareNatural(const ConstString& other, CaseMode mode) const
{
    if (const auto order = orderOfEmpty(isEmpty(), other.isEmpty()))
        return *order;
    if (!isWide() && !other.isWide())
        return compareNaturalTexts(view8(*this), view8(other), mode);
    // A text that cannot be widened compares as an empty one.
    const Operand16 left(*this), right(other);
    if (const auto order = orderOfEmpty(!left.isValid(), !right.isValid()))
        return *order;
    return compareNaturalTexts(left.view(), right.view(), mode);
}

namespace {
bool hasPart(const ConstString& text, const ConstString& part, Edge edge, CaseMode mode)
{
    // An empty part matches only an empty text, so "abc" does not start with "".
    if (text.isEmpty() || part.isEmpty())
        return text.isEmpty() && part.isEmpty();
    if (!text.isWide() && !part.isWide())
        return hasAtEdge(view8(text), view8(part), edge, mode);
    const Operand16 wideText(text), widePart(part);
    return wideText.isValid() && widePart.isValid() && hasAtEdge(wideText.view(), widePart.view(), edge, mode);
}
} // namespace

bool ConstString::startsWith(const ConstString& other, CaseMode mode) const
{
    return hasPart(*this, other, Edge::Start, mode);
}

bool ConstString::endsWith(const ConstString& other, CaseMode mode) const
{
    return hasPart(*this, other, Edge::End, mode);
}

bool ConstString::contains(const ConstString& other, CaseMode mode) const
{
    // An empty other text is never contained, because the search gives -1 for a part of length 0.
    return findNext(0, other, -1, mode, -1) >= 0;
}

std::int32_t ConstString::findFirstDifference(const ConstString& other, CaseMode mode) const
{
    if (isWide() == other.isWide()) {
        return isWide() ? firstDifference(view16(*this), view16(other), mode)
                        : firstDifference(view8(*this), view8(other), mode);
    }
    const Operand16 left(*this), right(other);
    // A failed widening gives the same -1 as two texts without a difference.
    if (!left.isValid() || !right.isValid())
        return -1;
    return firstDifference(left.view(), right.view(), mode);
}
