/*
 * Checks how attribute sets take in and give back other structures: lists keyed by number, named
 * lists, sets nested in sets, and objects that occur more than once. The list tests store into a
 * set and restore into a second list, so both directions have to agree on the names used. The path
 * test looks values up through several levels, and the last test turns a set with shared and
 * borrowed content into one that stands on its own.
 */
#include "attributes/FAttributes.h"
#include "attributes/IntIDAttributeList.h"
#include "attributes/archives/FXmlInstance.h"
#include "attributes/archives/FXmlReference.h"
#include "core/text/AttributeVariant.h"
#include "objects/CmString.h"

#include <gtest/gtest.h>

namespace {

TEST(FAttributesConversions, NumberedValuesAreStoredUnderTheirByteNames)
{
    struct Case {
        std::uint32_t id;
        const char* name;
    };
    // The bytes of an id, lowest first, become the characters of its name, so 'W' in the low byte
    // leads "WXYZ" and 5 gives a one-character name. 200 is written as "IntID:" and its decimal
    // number instead.
    const Case cases[] = {
        { 'W' | ('X' << 8) | ('Y' << 16) | (std::uint32_t('Z') << 24), "WXYZ" },
        { 200, "IntID:200" },
        { 5, "\x05" },
        { 0, "" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        IntIDAttributeList list;
        list.setInt(test.id, 77);
        auto set = makeObject<FAttributes>();
        ASSERT_TRUE(set->storeIntIDList(list));
        // The numbered values do not mix with the set's own entries; they go into a nested set
        // under this name.
        FAttributes* nested = set->getAttributes(FAttributes::kAdditionalAttributes);
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->getIntValue(test.name), 77);

        // Restoring has to turn each name back into the id it came from, for both spellings.
        IntIDAttributeList restored;
        ASSERT_TRUE(set->restoreIntIDList(restored));
        ASSERT_NE(restored.find(test.id), nullptr);
        EXPECT_EQ(restored.find(test.id)->getInt(), 77);
    }
}

TEST(FAttributesConversions, StoringAndRestoringNamedLists)
{
    AttributeList marked(AttributeList::Order::Sorted);
    marked.setInt("hidden", 1, AttributeList::kAddNotArchived);
    auto set = makeObject<FAttributes>();
    // Storing succeeds even though the mark leaves nothing to write, and no empty nested set is
    // made.
    ASSERT_TRUE(set->storeList(marked, "L"));
    EXPECT_FALSE(set->contains("L")) << "only unarchived entries: the set is unchanged";

    AttributeList list(AttributeList::Order::Sorted);
    list.setInt("a", 1);
    list.setString("b", "text", false);
    list.setFloat("c", 0.25);
    ASSERT_TRUE(set->storeList(list, "L"));

    AttributeList kept(AttributeList::Order::Sorted);
    kept.setInt("a", 9);
    // With true, entries already in the list win: "a" stays 9, while the missing "b" and "c" are
    // added. With false, "a" becomes the stored 1, and the count stays at 3.
    ASSERT_TRUE(set->restoreList(kept, "L", true));
    EXPECT_EQ(kept.find("a")->getInt(), 9) << "keep existing";
    EXPECT_STREQ(kept.find("b")->getString(), "text");
    ASSERT_TRUE(set->restoreList(kept, "L", false));
    EXPECT_EQ(kept.find("a")->getInt(), 1) << "replaced";
    EXPECT_EQ(kept.count(), 3);
    AttributeList absent(AttributeList::Order::Sorted);
    EXPECT_FALSE(set->restoreList(absent, "none"));
}

TEST(FAttributesConversions, PathsLeadThroughNestedSets)
{
    auto set = makeObject<FAttributes>();
    auto a = makeObject<FAttributes>();
    auto b = makeObject<FAttributes>();
    // Built from the inside out, because take() gives the pointer away and leaves b and a empty
    // afterwards.
    EXPECT_TRUE(b->setInt("v", 3));
    EXPECT_TRUE(a->setObject("b", b.take(), Ownership::Adopt));
    EXPECT_TRUE(set->setObject("a", a.take(), Ownership::Adopt));
    ASSERT_NE(set->findAttributesByPath("a|b"), nullptr);
    AttributeVariant value;
    // The last part names the value; the parts before it name the sets on the way.
    ASSERT_TRUE(set->getValueByPath("a|b|v", value));
    EXPECT_EQ(value.getInt(), 3);
    EXPECT_FALSE(set->getValueByPath("a|x", value));

    auto sibling = makeObject<FAttributes>();
    auto lone = makeObject<FAttributes>();
    // The set under "a" is empty, so "b" is not found inside it. The search then goes on with "b"
    // beside "a" and ends at lone.
    EXPECT_TRUE(sibling->setObject("a", makeObject<FAttributes>().take(), Ownership::Adopt));
    EXPECT_TRUE(sibling->setObject("b", lone.get(), Ownership::Share));
    EXPECT_EQ(sibling->findAttributesByPath("a|b"), lone.get()) << "the path became b after a";
}

TEST(FAttributesConversions, AnObjectMetTwiceBecomesOneInstanceAndAReference)
{
    auto shared = makeObject<CmString>("state");
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(set->setObject("first", shared.get(), Ownership::Share));
    EXPECT_TRUE(set->setObject("second", shared.get(), Ownership::Share));
    // The last argument false stores the pointer without copying the text.
    EXPECT_TRUE(set->setString("borrowed", "text", false));
    ASSERT_TRUE(set->makeSelfContained());
    // Reads the raw entries to see which objects now stand in them.
    auto first = set->getList().find("first")->getObject();
    auto second = set->getList().find("second")->getObject();
    ASSERT_TRUE(first && first->isTypeOf(FXmlInstance::kClassName, false));
    ASSERT_TRUE(second && second->isTypeOf(FXmlReference::kClassName, false));
    // The entry met first holds the instance and the later one only points to it, so the order of
    // entries decides which is which.
    EXPECT_EQ(static_cast<FXmlReference*>(second)->getTarget(), first);
    EXPECT_EQ(set->getList().find("borrowed")->getBorrowedText(), nullptr) << "the text is a copy now";
}

} // namespace
