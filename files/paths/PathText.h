#pragma once

#include "core/text/ConstString.h"

#include <cstdint>

class String;

// Texts and comparisons shared by the path classes. Paths use "/" as their only separator.
namespace PathText {

// The folder that holds the mounted volumes.
inline constexpr char16_t kVolumesFolder[] = u"/Volumes/";
// URL prefixes.
inline constexpr char16_t kSmbPrefix[] = u"smb:";
inline constexpr char16_t kFilePrefix[] = u"file://";

// Path order: at the first difference a "/" sorts before every other character, otherwise the
// larger UTF-16 unit is larger; with Insensitive, units that agree after lower-casing count as
// equal. Compares at most count units (all when negative); when they agree, 0 if count units were
// compared, else the shorter text is smaller. Negative, 0 or positive (-1, 0, 1).
[[nodiscard]] std::int32_t compare(
    const ConstString& first, const ConstString& second, std::int32_t count = -1, CaseMode mode = CaseMode::Sensitive);

// For a text that starts with "/Volumes/" (exactly): the volume name up to the next "/" and the
// text after that "/" (empty when there is none); false otherwise, outputs untouched.
[[nodiscard]] bool splitVolumePath(const ConstString& text, String& volumeName, String& rest);

} // namespace PathText
