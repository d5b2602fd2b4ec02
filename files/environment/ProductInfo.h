#pragma once

#include "core/text/String.h"

// The texts that name the product the system runs in.
struct ProductInfo {
    // The fourth text starts empty.
    ProductInfo(
        const String& productName, const String& productVersion, const String& thirdText, const String& makerName);

    String productName;
    String productVersion;
    String thirdText;
    String fourthText;
    // Also the name of the product's application-support folder.
    String makerName;
};
