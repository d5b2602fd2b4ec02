/*
 * Checks that CmString compares and hashes by its text, while the 8-bit or 16-bit width is a
 * separate property that cloning, archives and attribute sets must keep. Objects of other classes
 * are told apart by address. The interface test changes one string through several views and
 * relies on the order of its calls, because reading 8-bit text can change the width.
 */
#include "objects/CmString.h"

#include "core/base/ClassFactory.h"
#include "objects/CmArray.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/Number.h"

#include <gtest/gtest.h>

#include <functional>

using TestSupport::countOf;

namespace {

IPtr<CmString> text(const char* value)
{
    return makeObject<CmString>(value);
}

IPtr<CmString> wideText(const char16_t* value)
{
    return makeObject<CmString>(value);
}

} // namespace

TEST(CmString, EqualityOrderAndHashGoByTheText)
{
    EXPECT_TRUE(text("abc")->isEqual(text("abc")));
    EXPECT_TRUE(text("abc")->isEqual(wideText(u"abc"))) << "the width does not matter";
    EXPECT_FALSE(text("a")->isEqual(text("A")));
    EXPECT_LT(text("a")->compare(text("b").get()), 0);
    EXPECT_GT(text("b")->compare(text("a").get()), 0);
    EXPECT_EQ(text("b")->compare(text("b").get()), 0);
    // Each width is checked against the hashString() overload for its own character type.
    EXPECT_EQ(text("key")->hash(101), hashString("key", 101));
    EXPECT_EQ(wideText(u"key")->hash(101), hashString(u"key", 101));
}

TEST(CmString, ObjectsOfOtherClassesCompareByIdentity)
{
    const IPtr<CmString> name = text("1");
    // The number 1 and the text "1" look alike, but no conversion may make them equal.
    const IPtr<CmObject> other = TestSupport::newNumber(1);
    EXPECT_FALSE(name->isEqual(other));
    // Converting to a base class can shift the address, so both sides are compared as CmObject
    // pointers.
    const CmObject* asObject = name.get();
    // The lower address comes first. std::less orders unrelated pointers consistently, which the
    // built-in < does not promise.
    EXPECT_EQ(name->compare(other.get()), std::less<const CmObject*>()(other.get(), asObject) ? 1 : -1);
    EXPECT_TRUE(name->isEqual(name));
    EXPECT_FALSE(name->isEqual(nullptr));
}

TEST(CmString, ContainersFindTextsByValue)
{
    CmArray names;
    names.setOwnership(Ownership::Adopt);
    // take() gives up the temporary's reference and the adopting array becomes its owner.
    for (const char* value : { "gamma", "alpha", "beta" })
        ASSERT_TRUE(names.add(text(value).take()));
    // The probe is a new object, so only a comparison by value can find it. Index 2 is still the
    // insertion order; sort() comes afterwards.
    EXPECT_EQ(names.indexOf(text("beta")), 2);
    names.sort();
    EXPECT_STREQ(static_cast<CmString*>(names.at(0))->text8(), "alpha");
}

TEST(CmString, ServesTheTextInterfacesOnOneCount)
{
    const IPtr<CmString> holder = text("x");
    FObject* object = holder.get();
    const IPtr<IString> string = queryAs<IString>(object);
    const IPtr<IStringResult> result = queryAs<IStringResult>(object);
    ASSERT_TRUE(string && result);
    // One reference each for holder, string and result, all on the same object.
    EXPECT_EQ(countOf(holder), 3u);
    result->setText("eight");
    EXPECT_FALSE(string->isWide());
    string->setText16(u"sixteen");
    // Has to be asked before text8() below, after which the same question answers false.
    EXPECT_TRUE(holder->isWide());
    EXPECT_STREQ(string->text8(), "sixteen");
    EXPECT_FALSE(holder->isWide()) << "reading 8-bit text converts in place";
    EXPECT_EQ(castObject<CmString>(string.get()), holder.get());
}

TEST(CmString, RegistryMakesEmptyStringsAndClonesKeepTheWidth)
{
    const IPtr<FUnknown> made = ClassFactory::instance(true)->createByName("CmString");
    CmString* created = castObject<CmString>(made.get());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->isEmpty());
    EXPECT_TRUE(created->isTypeOf("CmObject"));
    EXPECT_FALSE(created->isA("CmObject"));

    for (const IPtr<CmString>& original : { text("narrow"), wideText(u"wide") }) {
        const IPtr<CmObject> copy = original->clone();
        auto* copied = static_cast<CmString*>(copy.get());
        EXPECT_NE(copied, original.get());
        EXPECT_TRUE(copied->isEqual(original));
        // Needs its own check, since isEqual() ignores the width.
        EXPECT_EQ(copied->isWide(), original->isWide());
    }
}

TEST(CmString, PersistsInArchivesAndAttributeSetsWithItsWidth)
{
    for (const IPtr<CmString>& original : { text("narrow"), wideText(u"w\u00EFde") }) {
        TestSupport::MemoryArchive archive;
        ASSERT_TRUE(original->writeTo(archive));
        archive.rewind();
        CmString read;
        ASSERT_TRUE(read.readFrom(archive));
        EXPECT_TRUE(read.isEqual(original));
        EXPECT_EQ(read.isWide(), original->isWide());

        TestSupport::FakeAttributeSet attributes;
        ASSERT_TRUE(original->storeAttributes(attributes));
        CmString restored;
        ASSERT_TRUE(restored.restoreAttributes(attributes));
        EXPECT_TRUE(restored.isEqual(original));
        EXPECT_EQ(restored.isWide(), original->isWide());
    }
    TestSupport::FakeAttributeSet empty;
    CmString kept("kept");
    // A missing attribute is a failure here, and the old text stays.
    EXPECT_FALSE(kept.restoreAttributes(empty));
    EXPECT_STREQ(kept.text8(), "kept");
}
