/*
 * Feeds texts to the JSON reader and checks the attribute tree, the success flag and the number of
 * bytes consumed. Most tests go through one helper that parses a single document and takes the
 * finished root out of the handler, and a second helper drains a list into variants. Later tests
 * cover the limits on depth and text size, then the two allocators underneath: the scratch pool of
 * the parsing thread and the pool that recycles attribute sets. The checks on exact capacity and
 * kept blocks rely on those pools' internal order of reuse.
 */
#include "remote/json/JsonReader.h"

#include "core/memory/MemoryBlockPool.h"
#include "core/text/AttributeVariant.h"
#include "core/text/String.h"
#include "objects/CmVariant.h"
#include "remote/json/MemoryPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Remote::JSON::AttributesHandler;
using Remote::JSON::ParseResult;

namespace {

// The two members are independent: a parse that fails after an object was opened still leaves a
// root, and a successful parse of a top-level number leaves none.
struct Parsed {
    ParseResult result;
    IPtr<Remote::JSON::Attributes> root;
};

// The handler is local, so the root is moved into the result before the handler is destroyed. The
// consumed count is relative to offset, so a caller reading several documents has to add the
// counts up.
Parsed parseText(const std::string& text, std::size_t offset = 0)
{
    AttributesHandler handler;
    Parsed parsed;
    parsed.result = Remote::JSON::parse(handler, text.c_str(), text.size(), offset);
    parsed.root = handler.takeRoot();
    return parsed;
}

// Building a string from a null pointer is undefined, so a missing text becomes a visible marker
// and the comparison fails with a readable message.
std::u16string wide(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

// The items of a list read back with the next-value operation, each as its CmVariant.
std::vector<IPtr<CmVariant>> itemsOf(FAttributes& attributes, const char* name)
{
    std::vector<IPtr<CmVariant>> items;
    // The next-value call takes no index, so the position is kept by the attribute set itself. The
    // count is read once, up front, and bounds the loop.
    const std::int32_t count = attributes.getListCount(name);
    for (std::int32_t index = 0; index < count; ++index) {
        AttributeVariant value;
        EXPECT_EQ(attributes.nextValue(name, value), kResultOk);
        auto* variant = castObject<CmVariant>(value.getObject());
        EXPECT_NE(variant, nullptr) << name << " item " << index;
        items.emplace_back(variant);
    }
    return items;
}

} // namespace

TEST(RemoteJsonReader, ScalarsMapToIntegersDoublesAndWideText)
{
    const Parsed parsed = parseText(
        R"({"t":true,"f":false,"n":null,"two":2,"twoPointZero":2.0,"exp":1e2,"neg":-7,)"
        R"("big":18446744073709551615,"huge":123456789012345678901234,"tiny":1e-400,"s":"h\u00e9llo","k\u00e9y":1})");
    ASSERT_TRUE(parsed.result.ok);
    ASSERT_TRUE(parsed.root);
    FAttributes& root = *parsed.root;

    struct IntCase {
        const char* name;
        std::int64_t value;
    };
    // 18446744073709551615 is 2^64 - 1; its 64 bits read as a signed integer give -1. Literals
    // arrive as integers too: true as 1, false and null as 0.
    for (const IntCase& c : { IntCase { "t", 1 }, IntCase { "f", 0 }, IntCase { "n", 0 }, IntCase { "two", 2 },
             IntCase { "neg", -7 }, IntCase { "big", -1 } }) {
        AttributeVariant value;
        ASSERT_EQ(root.getValue(c.name, value), kResultOk) << c.name;
        EXPECT_EQ(value.getKind(), AttributeVariant::kInteger) << c.name;
        EXPECT_EQ(value.getInt(), c.value) << c.name;
    }
    for (const char* name : { "twoPointZero", "exp", "huge", "tiny" }) {
        AttributeVariant value;
        ASSERT_EQ(root.getValue(name, value), kResultOk) << name;
        EXPECT_EQ(value.getKind(), AttributeVariant::kFloat) << name;
    }
    double exp = 0;
    ASSERT_TRUE(root.getFloat("exp", exp));
    EXPECT_EQ(exp, 100.0);
    double huge = 0;
    ASSERT_TRUE(root.getFloat("huge", huge));
    EXPECT_EQ(huge, 123456789012345678901234.0);

    // A string value becomes UTF-16; a member name keeps its UTF-8 bytes as they are.
    EXPECT_EQ(wide(root.getWideString("s")), u"h\u00e9llo");
    // The y ends the hex escape because it is not a hex digit; a letter from a to f there would be
    // swallowed into the byte.
    EXPECT_TRUE(root.contains("k\xC3\xA9y"));
}

TEST(RemoteJsonReader, ZeroWithAnyExponentReadsAsZero)
{
    // With a mantissa of zero the size of the exponent must not matter, so 0e300 is no overflow
    // and 0.000e-400 no underflow.
    for (const char* text : { R"({"d":0e102})", R"({"d":-0e300})", R"({"d":0.000e-400})", R"({"d":0e0})" }) {
        const Parsed parsed = parseText(text);
        ASSERT_TRUE(parsed.result.ok) << text;
        ASSERT_TRUE(parsed.root) << text;
        // Starts at 1 so that an output left untouched fails. The comparison below treats -0.0 and
        // 0.0 as equal, so the negative case passes with either sign.
        double value = 1;
        ASSERT_TRUE(parsed.root->getFloat("d", value)) << text;
        EXPECT_EQ(value, 0.0) << text;
    }
}

TEST(RemoteJsonReader, ArraysBecomeListsOfVariantsInDocumentOrder)
{
    // Strings stand before and after an object inside the array, which catches a reader that takes
    // the later string for a member name of that object.
    const Parsed parsed = parseText(R"({"a":["x",{"in":1},"y",3,2.5,true],"after":"z","empty":[],"last":4})");
    ASSERT_TRUE(parsed.result.ok);
    ASSERT_TRUE(parsed.root);
    FAttributes& root = *parsed.root;

    auto items = itemsOf(root, "a");
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(wide(items[0]->getWideString()), u"x");
    auto* nested = castObject<FAttributes>(items[1]->getObject());
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(items[1]->isOwned());
    EXPECT_EQ(nested->getIntValue("in"), 1);
    // The string after an object element stays an element, never a member name.
    EXPECT_EQ(wide(items[2]->getWideString()), u"y");
    EXPECT_FALSE(nested->contains("y"));
    EXPECT_EQ(items[3]->getKind(), CmVariant::kInteger);
    EXPECT_EQ(items[3]->getInt(), 3);
    EXPECT_EQ(items[4]->getKind(), CmVariant::kFloat);
    EXPECT_EQ(items[5]->getInt(), 1);

    // Members after the array land in the object again; the empty array leaves nothing.
    EXPECT_EQ(wide(root.getWideString("after")), u"z");
    EXPECT_FALSE(root.contains("empty"));
    EXPECT_EQ(root.getIntValue("last"), 4);
    // The three are a, after and last.
    EXPECT_EQ(root.countAttributes(), 3);
}

TEST(RemoteJsonReader, NestedObjectsAreOwnedAttributeSets)
{
    const Parsed parsed = parseText(R"({"o":{"p":{"q":"deep"},"r":[1,2]},"s":5})");
    ASSERT_TRUE(parsed.result.ok);
    // Outer and inner are plain pointers into the tree held by parsed.root, so parsed has to stay
    // in scope while they are used.
    FAttributes* outer = parsed.root->getAttributes("o");
    ASSERT_NE(outer, nullptr);
    EXPECT_STREQ(outer->getClassName(), "FAttributes");
    FAttributes* inner = outer->getAttributes("p");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(wide(inner->getWideString("q")), u"deep");
    EXPECT_EQ(itemsOf(*outer, "r").size(), 2u);
    EXPECT_EQ(parsed.root->getIntValue("s"), 5);
}

TEST(RemoteJsonReader, OneDocumentPerParseWithConsumedBytes)
{
    const std::string text = R"( {"RC":{"Mid":1}} {"RC":{"Mid":2}}  )";
    const Parsed first = parseText(text);
    ASSERT_TRUE(first.result.ok);
    // The first closing brace is at index 15 and belongs to the inner object. Adding 2 passes it
    // and the outer brace, giving 17: the leading space plus 16 characters of document.
    EXPECT_EQ(first.result.consumed, text.find('}') + 2);
    ASSERT_TRUE(first.root);
    EXPECT_EQ(first.root->getAttributes("RC")->getIntValue("Mid"), 1);

    // The offset starts at the space between the documents, which counts towards the second
    // document's consumed bytes.
    const Parsed second = parseText(text, first.result.consumed);
    ASSERT_TRUE(second.result.ok);
    ASSERT_TRUE(second.root);
    EXPECT_EQ(second.root->getAttributes("RC")->getIntValue("Mid"), 2);

    // Only whitespace is left: ok, nothing built.
    const Parsed rest = parseText(text, first.result.consumed + second.result.consumed);
    EXPECT_TRUE(rest.result.ok);
    EXPECT_FALSE(rest.root);
    // The three counts cover the text without gap or overlap: 17, 17 and the 2 trailing spaces
    // make 36.
    EXPECT_EQ(first.result.consumed + second.result.consumed + rest.result.consumed, text.size());
}

TEST(RemoteJsonReader, SyntaxErrorsAndRefusedInputFail)
{
    struct Case {
        const char* label;
        std::string text;
        bool ok;
        bool hasRoot;
    };
    // 65 levels is one more than the reader accepts; the text below with 64 levels is the deepest
    // that passes.
    const std::string deepObjects = [] {
        std::string text;
        for (int level = 0; level < 65; ++level)
            text += "{\"a\":";
        text += "1";
        text.append(65, '}');
        return text;
    }();
    const std::string allowedDepth = [] {
        std::string text;
        for (int level = 0; level < 64; ++level)
            text += "{\"a\":";
        text += "1";
        text.append(64, '}');
        return text;
    }();
    // Failing cases keep a root when the outermost value is an object, since it was opened before
    // the error. Top-level arrays and scalars leave no root even when they are valid. In the UTF-8
    // cases C3 lacks its continuation byte, FF can never occur, and C0 AF is an overlong form. The
    // 100000 arrays have to end in a failed parse, not in an exhausted call stack.
    const Case cases[] = {
        { "unterminated", R"({"a":1)", false, true },
        { "bad literal", R"({"a":tru})", false, true },
        { "invalid UTF-8 in a string", "{\"a\":\"\xC3\x28\"}", false, true },
        { "invalid UTF-8 in a name", "{\"\xFF\":1}", false, true },
        { "invalid UTF-8 in a top-level string", "\"\xC0\xAF\"", false, false },
        { "objects nested one level too deep", deepObjects, false, true },
        { "objects nested to the limit", allowedDepth, true, true },
        { "100000 nested arrays", std::string(100000, '[') + std::string(100000, ']'), false, false },
        { "number beyond the double range", R"({"a":1e400})", false, true },
        { "top-level number", "42", true, false },
        { "top-level string", R"("text")", true, false },
        { "top-level literal", "null", true, false },
        { "top-level array of objects", R"([{"a":1},{"b":[2]},"c"])", true, false },
        { "empty text", "", true, false },
    };
    for (const Case& c : cases) {
        const Parsed parsed = parseText(c.text);
        EXPECT_EQ(parsed.result.ok, c.ok) << c.label;
        EXPECT_EQ(static_cast<bool>(parsed.root), c.hasRoot) << c.label;
    }
}

TEST(RemoteJsonReader, TextEndingInsideAMultiByteCharacterIsNotReadPastItsEnd)
{
    // Each text stops inside a character: E4, EF and E2 announce three bytes and F0 announces
    // four. The cut falls in a member value, in a member name and in an array element.
    for (const char* text : { "{\"a\":\"\xE4", "{\"a\":\"\xF0\x9F", "{\"\xEF", "[\"\xE2" }) {
        // Exactly the text and its zero byte on the heap, so that reading further is caught.
        const std::size_t size = std::strlen(text);
        std::unique_ptr<char[]> exact(new char[size + 1]);
        std::memcpy(exact.get(), text, size + 1);
        AttributesHandler handler;
        EXPECT_FALSE(Remote::JSON::parse(handler, exact.get(), size, 0).ok) << text;
    }
}

TEST(RemoteJsonReader, OversizedTextIsRefusedUnread)
{
    std::string text = "{\"a\":\"";
    // The frame adds 8 bytes to the limit. The text is otherwise well formed, so its length is the
    // sole reason to refuse it, and a consumed count of 0 shows that nothing was read.
    text.append(Remote::JSON::kMaxTextBytes, 'x');
    text += "\"}";
    const Parsed parsed = parseText(text);
    EXPECT_FALSE(parsed.result.ok);
    EXPECT_FALSE(parsed.root);
    EXPECT_EQ(parsed.result.consumed, 0u);
}

TEST(RemoteJsonReader, AMillionDocumentsInOneTextParseInBoundedMemory)
{
    constexpr std::size_t kDocuments = 1000000;
    std::string text;
    text.reserve(kDocuments * 2);
    for (std::size_t index = 0; index < kDocuments; ++index)
        text += "{}";
    std::size_t offset = 0;
    std::size_t documents = 0;
    while (offset < text.size()) {
        AttributesHandler handler;
        const ParseResult result = Remote::JSON::parse(handler, text.c_str(), text.size(), offset);
        ASSERT_TRUE(result.ok);
        // Without progress the offset would stand still and the loop would never end, so a count
        // of zero stops the test.
        ASSERT_GT(result.consumed, 0u);
        ASSERT_TRUE(handler.getRoot());
        offset += result.consumed;
        ++documents;
    }
    EXPECT_EQ(documents, kDocuments);
    // The thread's scratch memory stays at its first chunk however many documents were read.
    EXPECT_EQ(Remote::JSON::MemoryPool::forThread().capacityBytes(), Remote::JSON::MemoryPool::kChunkCapacity);
}

// The pool is driven directly, and each step depends on the one before: which block is newest
// decides whether growing keeps the address.
TEST(RemoteJsonMemoryPool, GrowsInPlaceCopiesOtherwiseAndEmptiesToOneChunk)
{
    Remote::JSON::MemoryPool pool;
    auto* first = static_cast<char*>(pool.Malloc(10));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 8, 0u);
    std::memcpy(first, "abcdefghij", 10);
    EXPECT_EQ(pool.Realloc(first, 10, 100), first); // newest block: grows in place

    auto* second = static_cast<char*>(pool.Malloc(3));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 8, 0u);
    // The second block starts behind all 100 bytes, so growing in place really reserved the added
    // space.
    EXPECT_GE(second, first + 100);
    auto* moved = static_cast<char*>(pool.Realloc(first, 100, 200)); // not the newest: copied
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, first);
    EXPECT_EQ(std::string(moved, 10), "abcdefghij");
    // Shrinking gives back the same address.
    EXPECT_EQ(pool.Realloc(moved, 200, 50), moved);

    // A block larger than a chunk gets a chunk of its own; emptying keeps only the oldest.
    void* large = pool.Malloc(3 * Remote::JSON::MemoryPool::kChunkCapacity);
    ASSERT_NE(large, nullptr);
    // The first chunk is still held next to the large one, hence strictly more than three chunks.
    EXPECT_GT(pool.capacityBytes(), 3 * Remote::JSON::MemoryPool::kChunkCapacity);
    pool.reset();
    EXPECT_EQ(pool.capacityBytes(), Remote::JSON::MemoryPool::kChunkCapacity);
    // After a reset, allocation starts again at the beginning of the oldest chunk. Blocks handed
    // out earlier are overwritten from then on, so their pointers must not be used after a reset.
    EXPECT_EQ(pool.Malloc(8), first);
}

TEST(RemoteJsonAttributesPool, BlocksAreRecycledAndAtMostAThousandKept)
{
    MemoryBlockPool* pool = Remote::JSON::jsonAttributesPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->blockSize(), static_cast<std::int32_t>(sizeof(Remote::JSON::Attributes)));

    std::vector<IPtr<Remote::JSON::Attributes>> many;
    // All 1200 sets are alive at once, so clearing the vector releases more blocks than the pool
    // may keep, and the surplus is not counted as kept.
    for (int index = 0; index < 1200; ++index)
        many.push_back(makeObject<Remote::JSON::Attributes>());
    many.clear();
    EXPECT_EQ(pool->keptCount(), Remote::JSON::Attributes::kMaxKeptBlocks);

    // The block released last is the next one handed out, as a fresh empty set.
    auto first = makeObject<Remote::JSON::Attributes>();
    first->setInt("kept", 1);
    // The address is noted for comparison only and is never dereferenced after the release.
    const void* address = first.get();
    first = nullptr;
    auto second = makeObject<Remote::JSON::Attributes>();
    EXPECT_EQ(static_cast<const void*>(second.get()), address);
    EXPECT_EQ(second->countAttributes(), 0);
    EXPECT_FALSE(second->contains("kept"));
    // Making the first set took one block and releasing it gave that block back; the second set
    // now holds it, so the pool is one short of its limit.
    EXPECT_EQ(pool->keptCount(), Remote::JSON::Attributes::kMaxKeptBlocks - 1);
}
