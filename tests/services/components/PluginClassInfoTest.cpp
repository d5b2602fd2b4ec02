/*
 * Checks the conversion of a plug-in class description with 8-bit texts into its UTF-16 form. Both
 * structures are first filled with differing junk bytes, so that a field left unwritten, or bytes
 * copied from behind a terminator, show up in the comparisons.
 */
#include "services/components/PluginClassInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the whole array, zeros included, instead of stopping at the terminator, so the padding is
// compared as well.
template <std::size_t Size> std::u16string fieldOf(const char16_t (&field)[Size])
{
    return std::u16string(field, Size);
}

TEST(PluginClassInfo, ConversionWidensTheFourTextsAndCopiesTheRest)
{
    PluginClassInfo source;
    std::memset(&source, 0x5A, sizeof source); // no field may keep a byte of what lies behind its text
    // Distinct byte values would reveal a class ID copied in the wrong order.
    for (std::size_t index = 0; index < sizeof source.classId; ++index)
        source.classId[index] = std::uint8_t(index + 1);
    source.cardinality = 0x7FFFFFFF;
    std::strcpy(source.category, "Audio Module Class");
    std::strcpy(source.name, "Caf\xE9 Reverb"); // an 8-bit byte above 127 widens to the same value
    source.classFlags = 0x80000001;
    std::strcpy(source.subCategories, "Fx|Reverb");
    std::strcpy(source.vendor, "Vendor");
    std::strcpy(source.version, "1.2.3");
    // An empty text with junk behind it must still give 64 zero units.
    source.sdkVersion[0] = 0;

    PluginClassInfoUnicode target;
    std::memset(&target, 0xA5, sizeof target);
    convertClassInfoToUnicode(target, source);

    EXPECT_EQ(std::memcmp(target.classId, source.classId, sizeof target.classId), 0);
    EXPECT_EQ(target.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(std::memcmp(target.category, source.category, sizeof target.category), 0) << "copied as it is";
    EXPECT_EQ(target.classFlags, 0x80000001u);
    EXPECT_EQ(std::memcmp(target.subCategories, source.subCategories, sizeof target.subCategories), 0);
    // The text has 11 characters, so 53 zeros must fill the rest of the 64 units.
    EXPECT_EQ(fieldOf(target.name), u"Caf\u00E9 Reverb" + std::u16string(64 - 11, u'\0'));
    EXPECT_EQ(fieldOf(target.vendor), u"Vendor" + std::u16string(64 - 6, u'\0'));
    EXPECT_EQ(fieldOf(target.version), u"1.2.3" + std::u16string(64 - 5, u'\0'));
    EXPECT_EQ(fieldOf(target.sdkVersion), std::u16string(64, u'\0'));
}

TEST(PluginClassInfo, AFullFieldIsCutToLeaveItsTerminator)
{
    PluginClassInfo source {};
    std::memset(source.name, 'N', sizeof source.name); // no terminator inside the field
    PluginClassInfoUnicode target;
    convertClassInfoToUnicode(target, source);
    // Of the 64 units, 63 carry text and the last is kept for the terminator.
    EXPECT_EQ(fieldOf(target.name), std::u16string(63, u'N') + u'\0');
}

} // namespace
