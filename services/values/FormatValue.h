#pragma once

#include <cstdint>

class CmTime;
class String;

// What a formatted number measures, and so how formatValue writes it.
enum FormatType : std::int32_t {
    kPlainNumber = -1, // "%lld"
    kSampleRate = 0, // Hz, "44.100 kHz"
    kChannelCount = 1, // "Mono", "Stereo", "6 Channels"
    kBitDepth = 2, // "24 bit", "32 bit float"
    kBitRate = 3, // bit/s, "128 kBit/s" (whole kBit/s, rounded down)
    kByteSize = 4, // formatSize
    kDateTime = 5, // a CmTime seconds count, formatDateTime
    kDuration = 6, // seconds, formatDuration rounded
    kHexadecimal = 7, // "FF"
};

// The human-readable text of a number that measures the type, with translated unit words; numbers
// in the C locale. Any other type leaves the text as it was.
void formatValue(String& text, std::int64_t number, std::int32_t type);
// "Mono" for 1, "Stereo" for 2, else "n Channels" (translated).
void formatChannels(String& text, std::int64_t channelCount);
// The locale's short date, a space, and the locale's medium time with seconds.
void formatDateTime(String& text, const CmTime& time);
// "(a|b|c|d)".
void formatQuad(String& text, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
