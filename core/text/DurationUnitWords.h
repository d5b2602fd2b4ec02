#pragma once

#include "core/text/TranslatedString.h"

#include <cstdint>

// The unit words of duration and clock texts ("2 hours 5 minutes"), translated on first use.
namespace DurationUnitWords {

inline TranslatedString day { u"day" };
inline TranslatedString days { u"days" };
inline TranslatedString hour { u"hour" };
inline TranslatedString hours { u"hours" };
inline TranslatedString minute { u"minute" };
inline TranslatedString minutes { u"minutes" };
inline TranslatedString second { u"second" };
inline TranslatedString seconds { u"seconds" };

// The singular word for a count of 1, else the plural.
[[nodiscard]] inline const char16_t* forCount(
    std::uint32_t count, const TranslatedString& singular, const TranslatedString& plural)
{
    return (count == 1 ? singular : plural).get();
}

} // namespace DurationUnitWords
