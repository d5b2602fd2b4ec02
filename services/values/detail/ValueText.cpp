#include "services/values/detail/ValueText.h"

#include "core/text/DecimalSeparator.h"
#include "core/text/SaturatedScan.h"
#include "core/text/String.h"

#include <algorithm>
#include <cmath>

namespace Services::detail::ValueText {

TypedEntry readTypedEntry(const char16_t* text)
{
    TypedEntry entry;
    String copy(text ? text : u"");
    if (copy.length() > 0)
        entry.lastUnit = copy.charAt16(copy.length() - 1);
    normalizeDecimalSeparator(copy);
    double number = 0;
    if (scanFloatSaturated(copy, number))
        entry.number = number;
    return entry;
}

void formatFloat(String& text, std::int32_t precision, double value)
{
    if (precision < 0) {
        text.format("%.2f", value);
        const std::int32_t length = text.length();
        if (length >= 2 && text.charAt8(length - 1) == '0' && text.charAt8(length - 2) == '0')
            text.remove(length - 2);
        else if (length >= 1 && text.charAt8(length - 1) == '0')
            text.remove(length - 1);
        return;
    }
    // No double has a non-zero digit beyond its last binary place, 2^-1074: more decimals only add
    // zeros, and an unbounded count would have printf write for as long as it takes.
    precision = std::min(precision, kMostDecimals);
    if (value < 0 && std::fabs(value * std::pow(10.0, precision)) < 0.5)
        value = 0;
    text.format("%.*f", precision, value);
}

} // namespace Services::detail::ValueText
