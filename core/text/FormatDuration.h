#pragma once

#include <cstdint>

class String;

// Replaces the text with a duration in words (16-bit, translated unit words). Up to 60 seconds:
// "45 seconds" ("1 second", "60 seconds"). Above: the parts that are not 0 of days, hours,
// minutes and seconds, "1 day 1 hour 1 minute 1 second", where a duration of at least 24 and
// under 25 hours counts 24 hours and no day. Rounded, minutes and seconds are left out when there
// are days, and seconds when there are hours. Returns the text.
String& formatDuration(String& result, std::uint32_t seconds, bool round);
