#pragma once

#include "core/text/TranslatedString.h"

// The unit words of duration texts ("2 hours 5 minutes"), translated on first use.
namespace DurationUnitWords {

inline TranslatedString hour { u"hour" };
inline TranslatedString hours { u"hours" };
inline TranslatedString minute { u"minute" };
inline TranslatedString minutes { u"minutes" };
inline TranslatedString second { u"second" };
inline TranslatedString seconds { u"seconds" };

} // namespace DurationUnitWords
