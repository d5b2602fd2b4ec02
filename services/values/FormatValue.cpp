#include "services/values/FormatValue.h"

#include "core/text/FormatDuration.h"
#include "core/text/FormatSize.h"
#include "core/text/String.h"
#include "core/text/TranslatedString.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include <algorithm>
#include <limits>

namespace {

const TranslatedString monoText(u"Mono");
const TranslatedString stereoText(u"Stereo");
const TranslatedString channelsText(u"Channels");

// A count of seconds for the duration text: below 0 is none, beyond 32 bits the most it shows.
std::uint32_t durationSeconds(std::int64_t number)
{
    return std::uint32_t(std::clamp<std::int64_t>(number, 0, std::numeric_limits<std::uint32_t>::max()));
}

// A number that fits 32 bits (signed or not) shows its 32-bit digits, as the integer values hold
// it ("FFFFFFFF" for -1); a wider one its 64-bit digits.
void formatHexadecimal(String& text, std::int64_t number)
{
    if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::uint32_t>::max())
        text.format(u"%X", unsigned(std::uint32_t(number)));
    else
        text.format(u"%llX", static_cast<unsigned long long>(number));
}

} // namespace

void formatValue(String& text, std::int64_t number, std::int32_t type)
{
    switch (type) {
    case kPlainNumber:
        text.format(u"%lld", static_cast<long long>(number));
        break;
    case kSampleRate:
        text.format(u"%.3f kHz", double(number) / 1000);
        break;
    case kChannelCount:
        formatChannels(text, number);
        break;
    case kBitDepth:
        if (number == 32)
            text.assign(u"32 bit float");
        else
            text.format(u"%lld bit", static_cast<long long>(number));
        break;
    case kBitRate:
        text.format(u"%lld kBit/s", static_cast<long long>(number / 1000));
        break;
    case kByteSize:
        formatSize(text, double(number));
        break;
    case kDateTime: {
        // The seconds count is unsigned 32-bit; an int32 value holds it in its bits.
        CmTime time;
        time.setSeconds(std::uint32_t(number));
        formatDateTime(text, time);
        break;
    }
    case kDuration:
        formatDuration(text, durationSeconds(number), true);
        break;
    case kHexadecimal:
        formatHexadecimal(text, number);
        break;
    default:
        break;
    }
}

void formatChannels(String& text, std::int64_t channelCount)
{
    if (channelCount == 1)
        text.assign(monoText.get());
    else if (channelCount == 2)
        text.assign(stereoText.get());
    else
        text.format(u"%lld %s", static_cast<long long>(channelCount), channelsText.get());
}

void formatDateTime(String& text, const CmTime& time)
{
    CmDate date;
    time.getDate(date);
    String timeText;
    if (!date.getLocaleText(text, CmDate::kShortStyle))
        text.assign(u"");
    if (!time.getLocaleText(timeText, CmTime::kMediumStyle))
        return;
    text.append(u' ');
    text.append(timeText);
}

void formatQuad(String& text, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    text.format(u"(%d|%d|%d|%d)", a, b, c, d);
}
