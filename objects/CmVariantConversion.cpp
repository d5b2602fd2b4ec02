/*
 * Reads a variant's value as an integer, a double or a text without changing the variant. Each
 * conversion switches on the kind without the owner bit; the numeric ones answer 0 where nothing
 * can be read, while toString answers false. Objects become text through textOfObject, which
 * treats a CmTime apart from string holders.
 */
#include "objects/CmVariant.h"

#include "core/base/SaturatedInt.h"
#include "core/text/IString.h"
#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::int64_t intOfText(const ConstString& text)
{
    std::int64_t value = 0;
    // The scanned value counts only if the scan succeeds; otherwise the answer is 0.
    return text.scanInt64(value, 0, false) ? value : 0;
}

double floatOfText(const ConstString& text)
{
    double value = 0;
    return text.scanFloat(value, 0, false) ? value : 0;
}

// 8-bit text reads only "." as the decimal point: the number ends at a comma.
double floatOfText8(const char* text)
{
    // strchr must not be given a null pointer.
    if (!text)
        return 0;
    const char* comma = std::strchr(text, ',');
    // "2,5" is cut to length 1 and reads as 2; without a comma, -1 stands for the whole text.
    return floatOfText(ConstString(text, comma ? std::int32_t(comma - text) : -1));
}

// The text of an object that holds one (a string object answers IString), in its width.
// The short locale date, a blank and the short locale time.
bool textOfTime(const CmTime& time, String& text)
{
    CmDate date;
    time.getDate(date);
    String dateText;
    String timeText;
    // Both parts are made in local strings first, so a failure leaves the caller's text as it was.
    if (!date.getLocaleText(dateText, CmDate::kShortStyle) || !time.getLocaleText(timeText, CmTime::kShortStyle))
        return false;
    text.assign(dateText);
    text.append(u" ");
    text.append(timeText);
    return true;
}

bool textOfObject(CmObject* object, String& text)
{
    if (const auto* time = castObject<CmTime>(object))
        return textOfTime(*time, text);
    // The holder keeps its reference until the text has been assigned.
    const IPtr<IString> holder = queryAs<IString>(object);
    if (!holder)
        return false;
    if (holder->isWide())
        text.assign(holder->text16());
    else
        text.assign(holder->text8());
    return true;
}

} // namespace

std::int64_t CmVariant::getInt() const
{
    switch (getKind()) {
    case kInteger:
        return m_value.integer;
    case kFloat:
        // A plain cast of a double beyond the 64-bit range is undefined in C++, hence the
        // saturating helper.
        return saturatedInt64(m_value.number);
    case kText8:
        return intOfText(ConstString(m_value.text8));
    case kText16:
        return intOfText(ConstString(m_value.text16));
    default:
        return 0;
    }
}

double CmVariant::getFloat() const
{
    switch (getKind()) {
    case kFloat:
        return m_value.number;
    case kInteger:
        // Above 2^53 a double cannot hold every integer: 9007199254740993 becomes
        // 9007199254740992.
        return static_cast<double>(m_value.integer);
    case kText8:
        return floatOfText8(m_value.text8);
    case kText16:
        return floatOfText(ConstString(m_value.text16));
    default:
        return 0;
    }
}

bool CmVariant::toString(String& text) const
{
    switch (getKind()) {
    case kText8:
        text.assign(m_value.text8);
        return true;
    case kText16:
        text.assign(m_value.text16);
        return true;
    case kInteger:
        // The cast matches %lld on platforms where std::int64_t is long.
        text.format(u"%lld", static_cast<long long>(m_value.integer));
        return true;
    case kFloat:
        // Two decimals lose small values: 0.001 is written as "0.00".
        text.format(u"%.2lf", m_value.number);
        return true;
    case kObject:
        return m_value.object && textOfObject(m_value.object, text);
    default:
        return false;
    }
}
