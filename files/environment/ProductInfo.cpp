/*
 * Copies the given texts; inside each initialiser's parentheses the name means the parameter, not
 * the member.
 */
#include "files/environment/ProductInfo.h"

ProductInfo::ProductInfo(
    const String& productName, const String& productVersion, const String& thirdText, const String& makerName)
    : productName(productName)
    , productVersion(productVersion)
    , thirdText(thirdText)
    , makerName(makerName)
{ }
