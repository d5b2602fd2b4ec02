#pragma once

#include "platform/PlatformApi.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The user's language and locale preferences, read from the process environment at each call.
// Callable from any thread (while nobody changes the environment).

// The languages the user prefers, most preferred first, as tags "de" or "de_DE" (code set and
// modifier dropped): the entries of LANGUAGE, then the messages locale (LC_ALL, else LC_MESSAGES,
// else LANG). LANGUAGE counts only when the messages locale is set and is not "C" or "POSIX", as
// the C library has it. Empty when nothing is preferred.
[[nodiscard]] PLATFORM_API std::vector<std::string> preferredLanguages();

// The same from given variable values (null for an unset variable).
[[nodiscard]] PLATFORM_API std::vector<std::string> preferredLanguagesFrom(
    const char* language, const char* lcAll, const char* lcMessages, const char* lang);

// Of the localisations a bundle offers ("de", "zh_CN", "German"), the one that serves the user
// best: for each preferred language in order, a localisation named by the whole tag, then by its
// language, then by the language's English name. At most one element; empty when none serves.
[[nodiscard]] PLATFORM_API std::vector<std::string> preferredLocalizations(
    const std::vector<std::string>& available, const std::vector<std::string>& preferred);

// The measurement system of the user's locale (LC_ALL, else LC_MEASUREMENT, else LANG): "Metric"
// or "U.S."; nothing when the locale is not installed or tells no system.
[[nodiscard]] PLATFORM_API std::optional<std::string> localeMeasurementSystem();

} // namespace Platform
