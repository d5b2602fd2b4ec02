#pragma once

#include "services/components/PluginClassInfoUnicode.h"

#include <cstddef>
#include <cstdint>

// The class records a component module's plug-in factory hands out, one per class it can make.
// Plain byte layouts shared with modules built elsewhere: fields are fixed-size, texts are
// zero-terminated inside their field (a factory may fill a field to its end without one; readers
// stop at the field's end).

// The 8-bit record. A factory that offers only the basic form fills the first kBasicSizeBytes
// (up to and including the name).
struct PluginClassInfo : PluginClassInfoSizes {
    static constexpr std::size_t kBasicSizeBytes = 116;
    // The cardinality that allows many instances.
    static constexpr std::int32_t kManyInstances = 0x7FFFFFFF;

    std::uint8_t classId[16];
    std::int32_t cardinality;
    char category[kCategorySize];
    char name[kNameSize];
    std::uint32_t classFlags;
    char subCategories[kSubCategoriesSize];
    char vendor[kVendorSize];
    char version[kVersionSize];
    char sdkVersion[kSdkVersionSize];
};

// Class ID, cardinality, category, class flags and sub-categories are copied as they are; name,
// vendor, version and SDK version are widened byte by byte, each zero-filled after its text. A
// text that fills its whole field is cut by one character, so that every widened field ends in
// a terminator.
void convertClassInfoToUnicode(PluginClassInfoUnicode& target, const PluginClassInfo& source);
