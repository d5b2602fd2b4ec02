/*
 * Reads formatted texts back into numbers, with parseFormatted() choosing the reader by type. Null
 * text is read as empty. parseSize() and parseDateTime() assign their result only after their last
 * check has passed.
 */
#include "services/values/ParseFormatted.h"

#include "core/base/SaturatedInt.h"
#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"
#include "services/values/FormatValue.h"

#include <cmath>

namespace {

double sizeFactor(String upperCased)
{
    // Works on its own copy, so the caller's text keeps its case. K is looked for first and so
    // wins over M and G.
    upperCased.toUpper();
    if (upperCased.contains(ConstString(u"K")))
        return 1024;
    if (upperCased.contains(ConstString(u"M")))
        return 1048576;
    if (upperCased.contains(ConstString(u"G")))
        return 1073741824;
    return 1;
}

} // namespace

bool parseFormatted(const char16_t* text, std::int64_t& number, std::int32_t type)
{
    switch (type) {
    case kByteSize:
        return parseSize(text, number);
    case kDateTime:
        return parseDateTime(text, number);
    case kPlainNumber:
    case kSampleRate:
    case kChannelCount:
    case kBitDepth:
    case kBitRate:
    case kDuration:
        // Units are not applied: "128 kBit/s" gives 128.
        return ConstString(text ? text : u"").scanInt64(number, 0, true);
    default:
        return false;
    }
}

bool parseSize(const char16_t* text, std::int64_t& bytes)
{
    const String given(text ? text : u"");
    double number = 0;
    if (!given.scanFloat(number, 0, true) || std::isnan(number))
        return false;
    // Adding a half makes the cut to an integer round: 10.6 becomes 11.1, then 11. NaN is turned
    // away above because it has no integer value.
    bytes = saturatedInt64(sizeFactor(given) * number + 0.5);
    return true;
}

bool parseDateTime(const char16_t* text, std::int64_t& seconds)
{
    const String given(text ? text : u"");
    const std::int32_t space = given.findNext(0, u' ');
    // Without a space, the length -1 takes the whole text as the date.
    String datePart(given, space < 0 ? -1 : space);
    CmDate date;
    if (!date.setFromLocaleText(datePart.text16()))
        return false;
    CmTime time;
    if (space >= 0) {
        String timePart;
        if (!given.extract(timePart, space + 1, -1) || !time.setFromLocaleText(timePart.text16()))
            return false;
    }
    // Joins the two separately read parts as local time; without a time part, the default CmTime
    // supplies the hour, minute and second.
    CmTime moment;
    if (!moment.setLocalTime(date, time.getHour(), time.getMinute(), time.getSecond()))
        return false;
    seconds = moment.getSeconds();
    return true;
}
