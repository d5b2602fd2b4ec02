#include "core/text/ConstString.h"

#include "core/text/AttributeVariant.h"

// The exchange between views and value records.

ConstString::ConstString(const AttributeVariant& variant)
{
    switch (variant.getKind()) {
    case AttributeVariant::kText16:
        *this = ConstString(variant.getText16());
        break;
    case AttributeVariant::kText8:
        *this = ConstString(variant.getText8());
        break;
    default:
        break;
    }
}

void ConstString::toVariant(AttributeVariant& variant) const
{
    // A null text would read as "no value" to a record's receiver, not as an empty text.
    if (isWide())
        variant.setText(storedText16());
    else
        variant.setText(storedText8());
}
