#pragma once

#include <cstddef>
#include <cstdint>

// The field sizes both forms share, in characters.
struct PluginClassInfoSizes {
    static constexpr std::size_t kCategorySize = 32;
    static constexpr std::size_t kNameSize = 64;
    static constexpr std::size_t kSubCategoriesSize = 128;
    static constexpr std::size_t kVendorSize = 64;
    static constexpr std::size_t kVersionSize = 64;
    static constexpr std::size_t kSdkVersionSize = 64;
};

// A plug-in factory's class record (PluginClassInfo) with name, vendor, version and SDK version in
// UTF-16; category and sub-categories stay 8-bit. The fields have PluginClassInfo's sizes in
// characters. A plain byte layout shared with modules built elsewhere.
struct PluginClassInfoUnicode : PluginClassInfoSizes {
    std::uint8_t classId[16];
    std::int32_t cardinality;
    char category[kCategorySize];
    char16_t name[kNameSize];
    std::uint32_t classFlags;
    char subCategories[kSubCategoriesSize];
    char16_t vendor[kVendorSize];
    char16_t version[kVersionSize];
    char16_t sdkVersion[kSdkVersionSize];
};
