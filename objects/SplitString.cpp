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

template <typename Char> const Char* textOf(String& text)
{
    if constexpr (sizeof(Char) == 1)
        return text.text8();
    else
        return text.text16();
}

// Both widths cut alike; the pieces keep the text's width.
template <typename Char>
std::int32_t splitPieces(const Char* text, CmArray& array, Char separator, bool trim, bool dropEmptyRemainder)
{
    static constexpr Char empty[] = { 0 };
    String rest(text ? text : empty);
    array.setOwnership(Ownership::Adopt);
    for (std::int32_t cut = rest.findNext(0, separator); cut >= 0; cut = rest.findNext(0, separator)) {
        IPtr<CmString> piece = makeObject<CmString>(textOf<Char>(rest), cut, false);
        if (trim)
            static_cast<void>(piece->trim(CharacterClass::WhiteSpace));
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

} // namespace

std::int32_t splitString(const char16_t* text, CmArray& array, char16_t separator, bool trim, bool dropEmptyRemainder)
{
    return splitPieces(text, array, separator, trim, dropEmptyRemainder);
}

std::int32_t splitString(const char* text, CmArray& array, char separator, bool trim, bool dropEmptyRemainder)
{
    return splitPieces(text, array, separator, trim, dropEmptyRemainder);
}
