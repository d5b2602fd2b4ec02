/*
 * Checks the values that hold text: a single string, a list whose number is the index of the
 * chosen text, and a list that keeps recent entries in front. Edits go through the object or its
 * interface, and textsOf and shown then read back the whole list and the chosen text. A recording
 * target and a dependent are watched separately, since an edit can reach one without the other.
 * The list's range has to follow its count, from 0 to count - 1, with -1 for both ends when it is
 * empty.
 */
#include "services/values/UStringListValue.h"
#include "services/values/URecentStringListValue.h"
#include "services/values/UStringValue.h"

#include "objects/CmArray.h"
#include "objects/CmString.h"

#include "ValueListeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::DependentOf;
using TestSupport::RecordingValueTarget;
using Texts = std::vector<std::u16string>;

// The null entry marks the end, so a list built from this holds three texts at indexes 0 to 2.
const char16_t* const kColours[] = { u"Red", u"Green", u"Blue", nullptr };

Texts textsOf(UStringListValue& list)
{
    Texts texts;
    for (std::int32_t index = 0; index < list.getCount(); ++index)
        texts.emplace_back(list.getString(index));
    return texts;
}

std::u16string shown(UValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

TEST(UStringValue, TakingTextTellsTheTargetAndChangesOnlyWhenItDiffers)
{
    auto value = makeObject<UStringValue>(u"A");
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    DependentOf dependent(*value);

    // Taking the text it already holds still tells the target, but sends dependents no change
    // message.
    value->fromString(u"A");
    EXPECT_TRUE(dependent.take().empty());
    EXPECT_EQ(target->updates, 1);
    value->asInterface()->setText(u"B");
    EXPECT_EQ(dependent.take(), std::vector<std::int32_t> { UValue::kMsgChanged });
    EXPECT_EQ(target->updates, 2);
    EXPECT_EQ(shown(*value), u"B");

    // changeText answers whether the text differed, counting case, and leaves the target alone:
    // updates stays at 2.
    EXPECT_FALSE(value->changeText(u"B"));
    EXPECT_TRUE(value->changeText(u"b"));
    EXPECT_EQ(target->updates, 2);
    value->setTarget(nullptr, 0, false);

    // Read as a number, a text value is 0 when empty and 1 for "x".
    const std::pair<const char16_t*, std::int32_t> values[] = { { u"", 0 }, { u"x", 1 } };
    for (const auto& [text, expected] : values)
        EXPECT_EQ(makeObject<UStringValue>(text)->getValue(), expected);
    EXPECT_EQ(value->asInterface()->getType(), IValue::kText);
    EXPECT_EQ(value->getStyleCode(), 1);

    auto other = makeObject<UStringValue>(u"copied");
    value->assignFrom(other.get());
    EXPECT_EQ(shown(*value), u"copied");
    // A plain UValue has no text to hand over, so the assignment leaves "copied" in place.
    value->assignFrom(makeObject<UValue>().get());
    EXPECT_EQ(shown(*value), u"copied");
    IPtr<CmObject> copy = value->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("UStringValue"));
    EXPECT_EQ(shown(*static_cast<UValue*>(copy.get())), u"copied");
}

TEST(UStringListValue, ChoosesAmongItsTexts)
{
    auto list = makeObject<UStringListValue>(kColours);
    EXPECT_EQ(list->getValue(), 0);
    EXPECT_EQ(list->getMin(), 0);
    EXPECT_EQ(list->getMax(), 2);
    EXPECT_EQ(list->getStyleCode(), 3);
    EXPECT_EQ(shown(*list), u"Red");
    list->fromString(u"Blue");
    EXPECT_EQ(list->getValue(), 2);
    list->fromString(u"blue");
    EXPECT_EQ(list->getValue(), 2);
    EXPECT_EQ(list->selectString(u"Green"), 1);
    // A text that is not found answers -1 and leaves the choice where it was, on Green at 1.
    EXPECT_EQ(list->selectString(u"Cyan"), -1);
    EXPECT_EQ(list->getValue(), 1);
    EXPECT_EQ(list->indexOf(u"Blue"), 2);
    EXPECT_TRUE(list->hasString(u"Red"));
    EXPECT_FALSE(list->contains(u"red"));

    // With no texts the range collapses to -1..-1, and asking for index 0 gives null instead of a
    // text.
    auto empty = makeObject<UStringListValue>();
    IPtr<IStringList> strings = queryAs<IStringList>(empty->asInterface());
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->getCount(), 0);
    EXPECT_EQ(empty->getMin(), -1);
    EXPECT_EQ(empty->getMax(), -1);
    EXPECT_EQ(strings->getString(0), nullptr);
}

TEST(UStringListValue, SortedInsertionGoesAfterEqualTexts)
{
    const char16_t* const sorted[] = { u"Blue", u"Green", u"Red", nullptr };
    // The additions land in the middle, at the front, at the end and next to an equal text; the
    // last case shows that duplicates are kept.
    struct Case {
        const char16_t* added;
        Texts expected;
    } cases[] = {
        { u"Cyan", { u"Blue", u"Cyan", u"Green", u"Red" } },
        { u"Aqua", { u"Aqua", u"Blue", u"Green", u"Red" } },
        { u"Yellow", { u"Blue", u"Green", u"Red", u"Yellow" } },
        { u"Green", { u"Blue", u"Green", u"Green", u"Red" } },
    };
    for (const Case& c : cases) {
        auto list = makeObject<UStringListValue>(sorted);
        list->addStringSorted(c.added);
        EXPECT_EQ(textsOf(*list), c.expected);
        // Three texts plus the added one make four, so the highest index becomes 3.
        EXPECT_EQ(list->getMax(), 3);
    }
    auto empty = makeObject<UStringListValue>();
    empty->addStringSorted(u"Only");
    EXPECT_EQ(textsOf(*empty), Texts { u"Only" });
}

TEST(UStringListValue, InsertsReplacesAndRemoves)
{
    struct Case {
        const char* name;
        bool (*edit)(UStringListValue& list);
        bool answer;
        Texts texts;
        // Whether dependents hear of the edit. It is separate from the answer: setting an equal
        // text succeeds silently, while a refused insertion still sends a message.
        bool changeMessage;
    } cases[] = {
        { "set outside", [](UStringListValue& l) { return l.setString(3, u"X"); }, false, { u"Red", u"Green", u"Blue" },
            false },
        { "set equal", [](UStringListValue& l) { return l.setString(1, u"Green"); }, true,
            { u"Red", u"Green", u"Blue" }, false },
        { "set other", [](UStringListValue& l) { return l.setString(1, u"Lime"); }, true, { u"Red", u"Lime", u"Blue" },
            true },
        { "insert at the end", [](UStringListValue& l) { return l.insertString(3, u"X"); }, true,
            { u"Red", u"Green", u"Blue", u"X" }, true },
        { "insert beyond", [](UStringListValue& l) { return l.insertString(5, u"X"); }, false,
            { u"Red", u"Green", u"Blue" }, true },
        { "insert negative", [](UStringListValue& l) { return l.insertString(-1, u"X"); }, false,
            { u"Red", u"Green", u"Blue" }, true },
        { "remove first", [](UStringListValue& l) { return l.removeAt(0); }, true, { u"Green", u"Blue" }, true },
        { "remove outside", [](UStringListValue& l) { return l.removeAt(3); }, false, { u"Red", u"Green", u"Blue" },
            false },
    };
    for (const Case& c : cases) {
        auto list = makeObject<UStringListValue>(kColours);
        list->setImmediateChanges(true);
        // Attached after the list is built and set up, so the messages taken below come from the
        // edit alone.
        DependentOf dependent(*list);
        EXPECT_EQ(c.edit(*list), c.answer) << c.name;
        EXPECT_EQ(textsOf(*list), c.texts) << c.name;
        EXPECT_EQ(!dependent.take().empty(), c.changeMessage) << c.name;
        // Holds for refused edits too, where both count and range stay as they were.
        EXPECT_EQ(list->getMax(), list->getCount() - 1) << c.name;
    }
}

TEST(UStringListValue, TheChosenTextStaysChosenOrMovesToTheEnd)
{
    auto list = makeObject<UStringListValue>(kColours);
    list->setValue(1);
    // White moves Green from index 1 to 2, and the value moves along so that the same text stays
    // chosen.
    list->addFirst(u"White");
    EXPECT_EQ(list->getValue(), 2);
    EXPECT_EQ(shown(*list), u"Green");

    // The list is now White, Red, Green, Blue. Removing the chosen Blue at 3 leaves 2 as the
    // highest index, so the choice falls back to Green.
    list->setValue(3);
    EXPECT_TRUE(list->removeAt(3));
    EXPECT_EQ(list->getMax(), 2);
    EXPECT_EQ(list->getValue(), 2);
    EXPECT_EQ(shown(*list), u"Green");

    // The value starts at -1 here. Shifting it by one as for White above and choosing the new text
    // both give 0.
    auto empty = makeObject<UStringListValue>();
    empty->addFirst(u"First");
    EXPECT_EQ(empty->getValue(), 0) << "with no text chosen the value stays in range";
    EXPECT_EQ(shown(*empty), u"First");

    // Emptying the list brings back the -1 range and value, and a text that was once in it can no
    // longer be chosen.
    list->removeAll();
    EXPECT_EQ(list->getMin(), -1);
    EXPECT_EQ(list->getMax(), -1);
    EXPECT_EQ(list->getValue(), -1);
    EXPECT_EQ(shown(*list), u"");
    list->fromString(u"Green");
    EXPECT_EQ(list->getValue(), -1);
    EXPECT_EQ(list->selectString(u"Green"), -1);
}

TEST(UStringListValue, ClonesAndCopiesKeepTheTexts)
{
    auto list = makeObject<UStringListValue>(kColours);
    list->setValue(2);
    list->setDefault(1);
    IPtr<CmObject> copy = list->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("UStringListValue"));
    auto* typed = static_cast<UStringListValue*>(copy.get());
    EXPECT_EQ(textsOf(*typed), textsOf(*list));
    EXPECT_EQ(typed->getValue(), 2);
    // Starts at 0, so the 1 checked below must have been written by the clone's default.
    std::int32_t kept = 0;
    EXPECT_TRUE(typed->getDefault(&kept));
    EXPECT_EQ(kept, 1);
    // The clone has its own texts: a change to the original leaves its Red alone.
    list->setString(0, u"Changed");
    EXPECT_EQ(std::u16string(typed->getString(0)), u"Red");

    auto array = makeObject<CmArray>();
    list->copyStringsTo(*array);
    ASSERT_EQ(array->count(), 3);
    // The array adopts the strings put into it, so the test frees none of them itself.
    EXPECT_EQ(array->getOwnership(), Ownership::Adopt);
    EXPECT_EQ(std::u16string(static_cast<CmString*>(array->at(0))->text16()), u"Changed");
}

TEST(URecentStringListValue, KeepsTheMostRecentFirst)
{
    auto recent = makeObject<URecentStringListValue>(3);
    IPtr<IStringList> strings = queryAs<IStringList>(recent->asInterface());
    const char16_t* const first[] = { u"A", u"B", u"C", nullptr };
    // Each text goes to the front as it is added, so A, B, C ends up reversed.
    strings->addStrings(first);
    EXPECT_EQ(textsOf(*recent), (Texts { u"C", u"B", u"A" }));
    // The limit is 3, so D pushes out A, the oldest.
    recent->addString(u"D");
    EXPECT_EQ(textsOf(*recent), (Texts { u"D", u"C", u"B" }));
    // A text already present moves to the front instead of appearing twice, and nothing drops out.
    strings->addString(u"B");
    EXPECT_EQ(textsOf(*recent), (Texts { u"B", u"D", u"C" }));
    recent->setMaxRecent(1);
    EXPECT_EQ(textsOf(*recent), Texts { u"B" });
    // Lowering the limit trims at once, from the old end; 0 empties the list.
    recent->setMaxRecent(0);
    EXPECT_EQ(recent->getCount(), 0);
    recent->addString(u"E");
    recent->addString(u"F");
    EXPECT_EQ(textsOf(*recent), Texts { u"F" }) << "a history of no length still keeps the latest";

    // Raising the limit keeps F, so G goes in front of it. The clone must carry the limit as well
    // as the texts.
    recent->setMaxRecent(4);
    recent->addString(u"G");
    IPtr<CmObject> copy = recent->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("URecentStringListValue"));
    auto* typed = static_cast<URecentStringListValue*>(copy.get());
    EXPECT_EQ(typed->getMaxRecent(), 4);
    EXPECT_EQ(textsOf(*typed), (Texts { u"G", u"F" }));
}

} // namespace
