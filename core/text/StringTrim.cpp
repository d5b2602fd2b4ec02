/*
 * Both String methods strip characters that belong to a class, and leave the string alone when it
 * is empty or the class is not one of the three handled here. removeClass packs the kept
 * characters at the front of the buffer and then cuts the length; trim first counts what to drop
 * at each end and then cuts. Narrow text is tested byte by byte, wide text by whole code point, so
 * a surrogate pair is kept or dropped together.
 */
#include "core/text/String.h"

#include "core/detail/CodePoints.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

// Removing characters of a class: everywhere (removeClass) or at the ends (trim).

using Core::detail::CodePoints::codePointAt;
using Core::detail::CodePoints::codePointBefore;

namespace {

bool isKnown(CharacterClass characterClass)
{
    return characterClass == CharacterClass::WhiteSpace || characterClass == CharacterClass::NonAlphanumeric
        || characterClass == CharacterClass::NonLetter;
}

bool belongsTo(CharacterClass characterClass, char32_t codePoint)
{
    switch (characterClass) {
    case CharacterClass::WhiteSpace:
        return Platform::isWhiteSpace(codePoint);
    case CharacterClass::NonAlphanumeric:
        return !Platform::isLetterOrDigit(codePoint);
    case CharacterClass::NonLetter:
        return !Platform::isLetter(codePoint);
    }
    return false;
}

bool byteBelongsTo(CharacterClass characterClass, char byte)
{
    // Where char is signed, byte 0xE9 is -23 and would widen to 0xFFFFFFE9; going through unsigned
    // char gives code point 0xE9.
    return belongsTo(characterClass, static_cast<unsigned char>(byte));
}

// The characters of the class at the start and at the end of the text (the end counts none when
// the start took everything).
struct Ends {
    std::size_t head = 0;
    std::size_t tail = 0;
};

Ends endsInClass(std::string_view text, CharacterClass characterClass)
{
    Ends ends;
    while (ends.head < text.size() && byteBelongsTo(characterClass, text[ends.head]))
        ++ends.head;
    while (ends.head + ends.tail < text.size() && byteBelongsTo(characterClass, text[text.size() - 1 - ends.tail]))
        ++ends.tail;
    return ends;
}

Ends endsInClass(std::u16string_view text, CharacterClass characterClass)
{
    Ends ends;
    while (ends.head < text.size()) {
        const auto codePoint = codePointAt(text, ends.head);
        if (!belongsTo(characterClass, codePoint.value))
            break;
        ends.head += codePoint.units;
    }
    // Stopping where the two counts meet keeps head + tail within the length: three blanks give
    // head 3 and tail 0.
    while (ends.head + ends.tail < text.size()) {
        const auto codePoint = codePointBefore(text, text.size() - ends.tail);
        if (!belongsTo(characterClass, codePoint.value))
            break;
        ends.tail += codePoint.units;
    }
    return ends;
}

// Moves the code points outside the class to the front; the number of units kept.
std::size_t keepOutsideClass(std::u16string_view text, char16_t* out, CharacterClass characterClass)
{
    std::size_t kept = 0;
    for (std::size_t index = 0; index < text.size();) {
        const auto codePoint = codePointAt(text, index);
        if (!belongsTo(characterClass, codePoint.value)) {
            // kept never passes index, so when out is the text's own buffer only units already
            // read are overwritten.
            std::copy_n(text.data() + index, codePoint.units, out + kept);
            kept += codePoint.units;
        }
        index += codePoint.units;
    }
    return kept;
}

} // namespace

String& String::removeClass(CharacterClass characterClass)
{
    if (isEmpty() || !isKnown(characterClass))
        return *this;
    if (isWide()) {
        const std::u16string_view text(data16(), std::size_t(length()));
        cutTo(static_cast<std::int32_t>(keepOutsideClass(text, buffer16(), characterClass)));
    } else {
        char* text = buffer8();
        // remove_if moves the kept bytes to the front in order and returns their end; what lies
        // past it is leftover, so the length must be cut.
        char* kept
            = std::remove_if(text, text + length(), [&](char byte) { return byteBelongsTo(characterClass, byte); });
        cutTo(static_cast<std::int32_t>(kept - text));
    }
    return *this;
}

bool String::trim(CharacterClass characterClass)
{
    if (!isKnown(characterClass) || isEmpty())
        return false;
    const Ends ends = isWide() ? endsInClass(std::u16string_view(data16(), std::size_t(length())), characterClass)
                               : endsInClass(std::string_view(data8(), std::size_t(length())), characterClass);
    if (ends.head == 0 && ends.tail == 0)
        return false;
    // Two blanks, "ab" and one blank have length 5, head 2 and tail 1: the text is cut to 4, then
    // its first 2 characters go, leaving "ab".
    cutTo(length() - static_cast<std::int32_t>(ends.tail));
    remove(0, static_cast<std::int32_t>(ends.head));
    return true;
}
