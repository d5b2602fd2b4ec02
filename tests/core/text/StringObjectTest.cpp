/*
 * Checks that a reference-counted StringObject shows one text through several interfaces. Queries
 * lead from one view to the next, each adding a reference, and text set through one view is read
 * through another or straight from the object. The second test covers conversion on reading, null
 * texts and the handing over of buffers.
 */
#include "core/text/StringObject.h"

#include "tests/core/ReferenceCount.h"
#include "tests/core/StringContents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace TestSupport;

TEST(StringObject, AnswersBothViewsOfOneObject)
{
    auto object = makeObject<StringObject>();
    EXPECT_EQ(countOf(object), 1u);

    // The pointers from these queries live to the end of the test, so the count climbs from 1 to 4
    // and does not drop in between.
    IPtr<IString> string = queryAs<IString>(static_cast<FObject*>(object.get()));
    ASSERT_TRUE(string);
    EXPECT_EQ(countOf(object), 2u);
    IPtr<IStringResult> result = queryAs<IStringResult>(string.get());
    ASSERT_TRUE(result) << "asked through the other view";
    EXPECT_EQ(countOf(object), 3u);
    IPtr<IDependent> dependent = queryAs<IDependent>(result.get());
    EXPECT_TRUE(dependent) << "the object's own interfaces too";
    EXPECT_EQ(countOf(object), 4u);

    result->setText("via result");
    EXPECT_STREQ(string->text8(), "via result") << "both views lead to the one text";
    EXPECT_EQ(narrowOf(*object), "via result");

    EXPECT_STREQ(object->getClassName(), "StringObject");
    EXPECT_TRUE(object->isTypeOf("FObject"));
    // isTypeOf also accepts the name of a base class; isA does not.
    EXPECT_FALSE(object->isA("FObject"));
    EXPECT_EQ(castObject<StringObject>(string.get()), object.get());
}

TEST(StringObject, TextInEitherWidth)
{
    auto object = makeObject<StringObject>();
    IString& string = *object;

    string.setText16(u"Gr\u00FC\u00DFe");
    EXPECT_TRUE(string.isWide());
    EXPECT_STREQ(string.text8(),
        "Gr\x9F\xA7"
        "e");
    EXPECT_FALSE(string.isWide()) << "reading 8-bit text converts in place";
    EXPECT_EQ(std::u16string_view(string.text16()), u"Gr\u00FC\u00DFe");

    string.setText8(nullptr);
    EXPECT_EQ(object->length(), 0);
    static_cast<IStringResult&>(*object).setText(nullptr);
    EXPECT_EQ(object->length(), 0);

    // Three letters and the terminator. The memory comes from malloc and is not freed here,
    // because take makes the object its owner.
    auto* buffer = static_cast<char16_t*>(std::malloc(4 * sizeof(char16_t)));
    std::memcpy(buffer, u"abc", 4 * sizeof(char16_t));
    string.take(buffer, true);
    EXPECT_EQ(object->rawBuffer(), buffer) << "the buffer is taken over, not copied";
    EXPECT_EQ(wideOf(*object), u"abc");

    // The String side keeps its own hand-over.
    String other("moved");
    object->take(other);
    EXPECT_EQ(narrowOf(*object), "moved");
}
