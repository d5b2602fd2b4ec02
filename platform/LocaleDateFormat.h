#pragma once

#include "platform/CivilTime.h"
#include "platform/PlatformApi.h"

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Dates and times as text in the user's locale (ICU). The locale is the one the environment names
// for time texts (LC_ALL, else LC_TIME, else LANG; "C", "POSIX" or none: US English in its POSIX
// form); the time zone is the system's (TZ honoured). Both are read again at every call. The
// wording of the texts is ICU's. Callable from any thread.

enum class DateTimeStyle { None, Short, Medium, Long, Full };

// The clock time shown in the local time zone with the two styles (None leaves that part out).
// Empty when both are None; nothing when ICU fails.
[[nodiscard]] PLATFORM_API std::optional<std::u16string> formatLocaleDateTime(
    const CivilTime& clockTime, DateTimeStyle dateStyle, DateTimeStyle timeStyle);

// Reads text written in the locale's form for the two styles, strictly: every field in its range
// ("13/45/00" is no date) and the whole text used; an ordinary space may stand where the locale
// writes another space character. A part left out by a None style reads as that part of
// 1970-01-01 00:00:00 (a time with a zone name but no date is therefore placed on that day). The
// result is the local clock time of the moment read, seconds whole.
// Nothing when the text does not read or both styles are None.
[[nodiscard]] PLATFORM_API std::optional<CivilTime> parseLocaleDateTime(
    std::u16string_view text, DateTimeStyle dateStyle, DateTimeStyle timeStyle);

} // namespace Platform
