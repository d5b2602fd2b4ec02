/*
 * Cuts a text into string objects by repeatedly taking the part before the first separator off the
 * front of a working copy. Whatever remains after the last separator is handled apart, by its own
 * rule for empty text.
 */
#include "objects/SplitString.h"

#include "objects/CmArray.h"
#include "objects/CmString.h"

namespace {

// Hands the piece to the array, which adopts it; a piece it cannot take is released.
void addPiece(CmArray& array, IPtr<CmString> piece)
{
    if (array.add(piece.get()))
        static_cast<void>(piece.take());
}

} // namespace

std::int32_t splitString(const char16_t* text, CmArray& array, char16_t separator, bool trim, bool dropEmptyRemainder)
{
    String rest(text ? text : u"");
    // Set before the first add, since addPiece gives its reference away on success.
    array.setOwnership(Ownership::Adopt);
    for (std::int32_t cut = rest.findNext(0, separator); cut >= 0; cut = rest.findNext(0, separator)) {
        IPtr<CmString> piece = makeObject<CmString>(rest.text16(), cut, false);
        if (trim)
            static_cast<void>(piece->trim(CharacterClass::WhiteSpace));
        // Tested after trimming, so "a, ,b" with trim yields only "a" and "b".
        if (!piece->isEmpty())
            addPiece(array, piece);
        rest.remove(0, cut + 1);
    }
    if (trim)
        static_cast<void>(rest.trim(CharacterClass::WhiteSpace));
    if (!rest.isEmpty() || !dropEmptyRemainder)
        addPiece(array, makeObject<CmString>(rest));
    return array.count();
}
