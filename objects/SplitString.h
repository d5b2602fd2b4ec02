#pragma once

#include <cstdint>

class CmArray;

// Cuts the 16-bit text at each separator into CmString pieces appended to the array, which is set
// to adopt them (Ownership::Adopt). With trim, white space is taken from both ends of every
// piece. Pieces left empty between two separators are never added; the piece after the last
// separator is added even when empty, unless dropEmptyRemainder is set. A null text counts as
// empty. Returns the array's element count afterwards.
std::int32_t splitString(const char16_t* text, CmArray& array, char16_t separator, bool trim, bool dropEmptyRemainder);
