/*
 * Replaces or removes either whole occurrences of a text or single characters that belong to a
 * set. Occurrences are found with findNext after the search text has been copied into the string's
 * width, and each hit is edited before the search resumes. Sets are applied in one pass over the
 * buffer and are converted to the string's width, so these calls never change that width.
 */
#include "core/text/String.h"

#include "core/detail/TextWidth.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

// Search and replace of texts and character sets.

using Core::detail::TextWidth::copyInWidth;

namespace {

// Characters of the text (up to a terminator) found in the set become the replacement.
template <typename Char> bool replaceFound(std::span<Char> text, std::basic_string_view<Char> set, Char replacement)
{
    bool changed = false;
    for (Char& character : text) {
        if (character == 0)
            break;
        // A character that already equals the replacement is skipped, so the result is true only
        // if the text really changed.
        if (character != replacement && set.find(character) != set.npos) {
            character = replacement;
            changed = true;
        }
    }
    return changed;
}

// Moves the characters not found in the set to the front; the number kept.
template <typename Char> std::int32_t keepNotFound(std::span<Char> text, std::basic_string_view<Char> set)
{
    // The units behind the kept ones are left unspecified, so the caller must cut the text to the
    // returned number. "a-b-c" with the set "-" gives "abc" in front and returns 3.
    const auto kept
        = std::remove_if(text.begin(), text.end(), [&](Char character) { return set.find(character) != set.npos; });
    return static_cast<std::int32_t>(kept - text.begin());
}

} // namespace

std::int32_t String::replaceText(const char* search, const char* replacement, bool all)
{
    // Null for either text means no replacement. To delete occurrences, pass an empty replacement
    // instead.
    if (search == nullptr || replacement == nullptr)
        return 0;
    return replaceOccurrences(ConstString(search), ConstString(replacement), all);
}

std::int32_t String::replaceText(const char16_t* search, const char16_t* replacement, bool all)
{
    if (search == nullptr || replacement == nullptr)
        return 0;
    return replaceOccurrences(ConstString(search), ConstString(replacement), all);
}

std::int32_t String::replaceOccurrences(const ConstString& search, const ConstString& replacement, bool all)
{
    // Searching before any conversion means that a miss leaves the string's width untouched.
    if (findNext(0, search) < 0)
        return 0;
    // Inserting 16-bit text widens the string; doing that first keeps every position in one width.
    if (search.isWide() && !convertTo16Bit(CodePage::System))
        return 0;
    String what, with;
    // spliceRaw expects units of the string's width, so both texts are converted before the loop.
    // A search text that ends up empty is rejected, as it has no occurrence to replace.
    if (!copyInWidth(search, isWide(), what) || !copyInWidth(replacement, isWide(), with) || what.isEmpty())
        return 0;
    std::int32_t count = 0;
    // The search resumes behind the inserted text, so a replacement that contains the search text
    // is not replaced again. Replacing "a" with "aa" in "aba" gives "aaba", continues at position
    // 2 and ends with "aabaa" and a count of 2.
    for (std::int32_t position = findNext(0, what); position >= 0;
         position = findNext(position + with.length(), what)) {
        // A failed splice ends the loop; replacements already made stay and are counted.
        if (!spliceRaw(position, what.length(), with.rawBuffer(), with.length()))
            break;
        ++count;
        if (!all)
            break;
    }
    return count;
}

bool String::replaceChars(const char* characterSet, char replacement)
{
    if (characterSet == nullptr || isEmpty())
        return false;
    // A zero would end the text at the first hit, so a space takes its place.
    const char narrowReplacement = replacement == 0 ? ' ' : replacement;
    if (!isWide())
        return replaceFound(
            std::span(buffer8(), std::size_t(length())), std::string_view(characterSet), narrowReplacement);
    // Both conversions are finished before the first write, so a failure leaves the text
    // unchanged.
    const auto set = Core::detail::TextWidth::widenCharacterSet(characterSet);
    const auto wideReplacement = Core::detail::TextWidth::widenChar(narrowReplacement);
    if (!set || !wideReplacement)
        return false;
    return replaceFound(std::span(buffer16(), std::size_t(length())), std::u16string_view(*set), *wideReplacement);
}

bool String::replaceChars(const char16_t* characterSet, char16_t replacement)
{
    if (characterSet == nullptr || isEmpty())
        return false;
    const char16_t wideReplacement = replacement == 0 ? u' ' : replacement;
    if (isWide())
        return replaceFound(
            std::span(buffer16(), std::size_t(length())), std::u16string_view(characterSet), wideReplacement);
    // The replacement needs an exact 8-bit form, or nothing is replaced. The set is narrowed
    // without such a condition.
    const auto narrowReplacement = Core::detail::TextWidth::narrowCharExactly(wideReplacement);
    if (!narrowReplacement)
        return false;
    const std::string set = Core::detail::TextWidth::narrowCharacterSet(characterSet);
    return replaceFound(std::span(buffer8(), std::size_t(length())), std::string_view(set), *narrowReplacement);
}

bool String::removeAll(const ConstString& text, bool all)
{
    String what;
    if (isEmpty() || !copyInWidth(text, isWide(), what) || what.isEmpty())
        return false;
    bool removed = false;
    // A removal can join a new occurrence only across the gap it left, so the search resumes just
    // before it instead of at the start: the same result without going over the text again.
    for (std::int32_t position = findNext(0, what); position >= 0;
         position = findNext(std::max(0, position - what.length() + 1), what)) {
        // Removing "ab" from "aabb" hits position 1 and leaves "ab". The search resumes at 1 - 2 +
        // 1 = 0 and finds the newly joined occurrence.
        remove(position, what.length());
        removed = true;
        if (!all)
            break;
    }
    return removed;
}

// The result tells whether the set could be applied, not whether a character was removed: null, an
// empty string and a set without hits all give true. removeAll differs, returning true only after
// a removal.
bool String::removeChars(const char* characterSet)
{
    if (characterSet == nullptr || isEmpty())
        return true;
    if (!isWide()) {
        // cutTo ends the text behind the kept characters and drops the leftovers that keepNotFound
        // leaves there.
        cutTo(keepNotFound(std::span(buffer8(), std::size_t(length())), std::string_view(characterSet)));
        return true;
    }
    const auto set = Core::detail::TextWidth::widenCharacterSet(characterSet);
    if (!set)
        return false;
    cutTo(keepNotFound(std::span(buffer16(), std::size_t(length())), std::u16string_view(*set)));
    return true;
}

bool String::removeChars(const char16_t* characterSet)
{
    if (characterSet == nullptr || isEmpty())
        return true;
    if (isWide()) {
        cutTo(keepNotFound(std::span(buffer16(), std::size_t(length())), std::u16string_view(characterSet)));
        return true;
    }
    // The set is narrowed instead of widening the string, so the text keeps its 8-bit form.
    const std::string set = Core::detail::TextWidth::narrowCharacterSet(characterSet);
    cutTo(keepNotFound(std::span(buffer8(), std::size_t(length())), std::string_view(set)));
    return true;
}
