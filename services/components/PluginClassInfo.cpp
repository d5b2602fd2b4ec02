/*
 * Pins the byte layout of the two class records at compile time and converts the 8-bit record into
 * the UTF-16 one. Identifiers, numbers and the two category texts are copied as they are; name,
 * vendor, version and SDK version are widened byte by byte.
 */
#include "services/components/PluginClassInfo.h"

#include <algorithm>
#include <cstring>

// Modules built elsewhere read and write these records by offset.
static_assert(sizeof(PluginClassInfo) == 440);
static_assert(offsetof(PluginClassInfo, cardinality) == 16);
static_assert(offsetof(PluginClassInfo, category) == 20);
static_assert(offsetof(PluginClassInfo, name) == 52);
// The basic form ends where classFlags begins, so a factory filling only that form leaves the
// flags and everything after them untouched.
static_assert(offsetof(PluginClassInfo, classFlags) == PluginClassInfo::kBasicSizeBytes);
static_assert(offsetof(PluginClassInfo, subCategories) == 120);
static_assert(offsetof(PluginClassInfo, vendor) == 248);
static_assert(offsetof(PluginClassInfo, version) == 312);
static_assert(offsetof(PluginClassInfo, sdkVersion) == 376);

// 256 bytes more than the 8-bit record: four texts of 64 characters each take 64 bytes more.
static_assert(sizeof(PluginClassInfoUnicode) == 696);
static_assert(PluginClassInfoUnicode::kNameSize == PluginClassInfo::kNameSize);
static_assert(PluginClassInfoUnicode::kSubCategoriesSize == PluginClassInfo::kSubCategoriesSize);
static_assert(offsetof(PluginClassInfoUnicode, cardinality) == 16);
static_assert(offsetof(PluginClassInfoUnicode, category) == 20);
static_assert(offsetof(PluginClassInfoUnicode, name) == 52);
static_assert(offsetof(PluginClassInfoUnicode, classFlags) == 180);
static_assert(offsetof(PluginClassInfoUnicode, subCategories) == 184);
static_assert(offsetof(PluginClassInfoUnicode, vendor) == 312);
static_assert(offsetof(PluginClassInfoUnicode, version) == 440);
static_assert(offsetof(PluginClassInfoUnicode, sdkVersion) == 568);

namespace {

// Both arrays share one Size, so fields of different lengths do not compile.
template <std::size_t Size> void widen(char16_t (&target)[Size], const char (&source)[Size])
{
    // Looks at Size - 1 characters at most, which keeps room for the terminator: a 64-byte field
    // without one yields 63 characters.
    const std::size_t length = std::find(source, source + Size - 1, '\0') - source;
    // Clears the whole field, so no earlier text remains behind the terminator.
    std::fill(target, target + Size, u'\0');
    // Goes through unsigned char, so byte 0xE9 becomes 0x00E9; a signed char would be extended to
    // 0xFFE9.
    std::transform(
        source, source + length, target, [](char byte) { return char16_t(static_cast<unsigned char>(byte)); });
}

} // namespace

void convertClassInfoToUnicode(PluginClassInfoUnicode& target, const PluginClassInfo& source)
{
    std::memcpy(target.classId, source.classId, sizeof target.classId);
    target.cardinality = source.cardinality;
    std::memcpy(target.category, source.category, sizeof target.category);
    target.classFlags = source.classFlags;
    std::memcpy(target.subCategories, source.subCategories, sizeof target.subCategories);
    widen(target.name, source.name);
    widen(target.vendor, source.vendor);
    widen(target.version, source.version);
    widen(target.sdkVersion, source.sdkVersion);
}
