#include "core/text/DecimalSeparator.h"

#include "core/text/String.h"

void normalizeDecimalSeparator(String& text)
{
    const std::int32_t comma = text.findPrev(-1, u',');
    if (comma >= 0)
        static_cast<void>(text.setCharAt(comma, '.')); // a point fits either width
}
