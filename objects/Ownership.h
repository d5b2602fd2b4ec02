#pragma once

#include <cstdint>

// What a holder does with the reference of an object it is given; archives store the value.
//
//   None   takes no reference and releases none: the object is borrowed;
//   Adopt  takes over the reference the caller gives and releases it when the object leaves;
//   Share  adds a reference of its own and releases it when the object leaves.
enum class Ownership : std::int16_t { None = 0, Adopt = 1, Share = 2 };

// True for the modes in which the holder releases what leaves it.
[[nodiscard]] constexpr bool keepsReferences(Ownership mode)
{
    return mode == Ownership::Adopt || mode == Ownership::Share;
}
