// Seeded random attribute sets written as XML and read back: every value comes back equal, objects
// shared between entries and lists come back as one object each, except that 8-bit texts that are
// not plain ASCII come back as UTF-16 through the system code page.

#include "attributes/xml/FXmlArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/FStringIDAttribute.h"
#include "attributes/archives/FXmlObject.h"
#include "attributes/detail/ByteValue.h"
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "objects/CmString.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds random sets from one seed. All choices draw from the same generator in turn, so adding,
// removing or moving a draw changes everything made after it.
class SetMaker {
public:
    explicit SetMaker(std::uint32_t seed)
        : m_random(seed)
    {
        // The seed is part of the text, so the pools of different seeds don't repeat: seed 7 gives
        // "shared 70", "shared 71" and "shared 72".
        for (int i = 0; i < 3; ++i)
            m_shared.push_back(makeObject<CmString>(("shared " + std::to_string(seed * 10 + i)).c_str()));
    }

    // Makes 0 to 8 entries, so empty sets occur too. The depth is the number of nested levels
    // still allowed; addEntry calls back here with one less, and at 0 it offers no nested sets,
    // which ends the recursion.
    IPtr<FAttributes> make(int depth)
    {
        auto set = makeObject<FAttributes>();
        const int count = pick(9);
        for (int index = 0; index < count; ++index)
            addEntry(*set, name(index), depth);
        return set;
    }

private:
    // Gives 0 to below - 1. The argument has to be above zero, because it is used as a divisor.
    int pick(int below) { return static_cast<int>(m_random() % std::uint32_t(below)); }

    // Unique within the set: the index first, then any bytes.
    std::string name(int index)
    {
        // A set has at most nine indexes, 0 to 8, so the index is one digit and the second
        // character already tells names apart. With two digits, index 1 followed by a random "2"
        // could equal index 12.
        std::string text = "n" + std::to_string(index);
        for (int i = pick(6); i > 0; --i)
            text += static_cast<char>(1 + pick(255));
        return text;
    }

    std::int64_t integer()
    {
        static const std::int64_t edges[]
            = { std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0, -1 };
        // The product is formed first, then shifted, then combined with a second draw that covers
        // the low 32 bits. The arithmetic is unsigned, so bits pushed out at the top are dropped,
        // and the cast yields negative values as well.
        return pick(2) == 0 ? edges[pick(4)] : static_cast<std::int64_t>(m_random() * 2654435761ULL << 20 | m_random());
    }

    double number()
    {
        // Values that are easily lost in text: the sign of zero, the smallest and largest
        // magnitudes, both infinities, and 0.1, which has no exact binary form.
        static const double edges[]
            = { 0.0, -0.0, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                  std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.1, 1e-310 };
        if (pick(2) == 0)
            return edges[pick(10)];
        double value = 0;
        // Takes any 64-bit pattern as a double and draws again for NaN, the only value that
        // differs from itself.
        do
            value = std::bit_cast<double>(std::uint64_t(m_random()) << 32 | m_random());
        while (value != value);
        return value;
    }

    std::string bytes(int length)
    {
        std::string text;
        // Bytes run from 1 to 255. Zero is left out because most callers pass the result on as a C
        // string, which would end there.
        for (int i = 0; i < length; ++i)
            text += static_cast<char>(1 + pick(255));
        return text;
    }

    // Any characters but zero, non-BMP ones as surrogate pairs.
    std::u16string wide(int length)
    {
        std::u16string text;
        // A surrogate pair adds two units, so the text may end up one unit longer than asked for.
        while (int(text.size()) < length) {
            const int choice = pick(4);
            if (choice == 0) {
                // Covers 0x10000 to 0x10FFFF. For 0x1F600 the offset is 0xF600: its upper part
                // 0x3D gives 0xD83D, its low ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
                const std::uint32_t codePoint = 0x10000 + m_random() % 0x100000;
                text += char16_t(0xD800 + ((codePoint - 0x10000) >> 10));
                text += char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            } else if (choice == 1) {
                text += char16_t(1 + pick(0x7F));
            } else {
                char16_t unit = 0;
                // Draws again for surrogates, since half a pair is no character. Control
                // characters and 0xFFFE stay in, though XML 1.0 can't hold them as plain
                // characters.
                do
                    unit = char16_t(1 + pick(0xFFFE));
                while (unit >= 0xD800 && unit <= 0xDFFF);
                text += unit;
            }
        }
        return text;
    }

    // About one text in eight has 2000 to 3999 units; the rest have 0 to 39, the empty text
    // included.
    int textLength() { return pick(8) == 0 ? 2000 + pick(2000) : pick(40); }

    void addEntry(FAttributes& set, const std::string& entryName, int depth)
    {
        const char* key = entryName.c_str();
        // At depth 0 the draw ends at 10, which leaves out the two cases that make nested sets.
        switch (pick(depth > 0 ? 13 : 11)) {
        case 0:
            EXPECT_TRUE(set.setInt(key, integer()));
            break;
        case 1:
            EXPECT_TRUE(set.setFloat(key, number()));
            break;
        case 2:
            EXPECT_TRUE(set.setString(key, bytes(textLength()).c_str(), true));
            break;
        case 3:
            EXPECT_TRUE(set.setWideString(key, wide(textLength()).c_str(), true));
            break;
        case 4:
            // At least one round, because a list comes into being with its first value; no rounds
            // would add no entry.
            for (int i = 1 + pick(4); i > 0; --i)
                EXPECT_TRUE(set.appendInt(key, integer()));
            break;
        case 5:
            for (int i = 1 + pick(4); i > 0; --i)
                EXPECT_TRUE(set.appendFloat(key, number()));
            break;
        case 6:
            for (int i = 1 + pick(4); i > 0; --i)
                EXPECT_TRUE(set.appendWideString(key, wide(pick(30)).c_str(), true));
            break;
        case 7: {
            // May be empty. The block ends with this case, long before the set is written, so the
            // set can't go on using its memory.
            const std::string block = bytes(pick(100));
            EXPECT_EQ(set.setBinary(key, block.data(), std::uint32_t(block.size()), true), kResultOk);
            break;
        }
        case 8:
            EXPECT_TRUE(set.setString(key, bytes(pick(10)).c_str(), true));
            break;
        case 9:
            EXPECT_TRUE(set.setObject(key, m_shared[std::size_t(pick(3))], Ownership::Share));
            break;
        case 10:
            for (int i = 1 + pick(4); i > 0; --i) {
                CmString* item = m_shared[std::size_t(pick(3))];
                // The list takes over one reference for each item, even if it gets the same object
                // twice, while the pool keeps its own.
                item->addRef();
                EXPECT_TRUE(set.appendObject(key, item, true));
            }
            break;
        case 11:
            EXPECT_TRUE(set.setObject(key, make(depth - 1).take(), Ownership::Adopt));
            break;
        default:
            for (int i = 1 + pick(3); i > 0; --i)
                EXPECT_TRUE(set.appendAttributes(key, make(depth - 1).take()));
            break;
        }
    }

    std::mt19937 m_random;
    // Objects that several entries and lists hold.
    std::vector<IPtr<CmString>> m_shared;
};

bool isAscii(const char* text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII. An empty text counts as ASCII.
    for (; *text != 0; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// Gives the content of a binary value. Null and objects without bytes give a readable marker,
// which then shows up in the failure message.
std::string bytesOfValue(CmObject* object)
{
    const void* bytes = nullptr;
    std::int64_t size = 0;
    if (object == nullptr || !Attributes::detail::bytesOf(*object, bytes, size))
        return "(not bytes)";
    return std::string(static_cast<const char*>(bytes), std::size_t(size));
}

// Declared ahead because lists can hold sets, which lead back to lists.
void expectSameSet(FAttributes& written, FAttributes& read);

// Which object each written object read back as: one written object is one object read.
std::map<const CmObject*, const CmObject*> g_objectsRead;

// The value read is a placeholder, so its type is checked before the cast, and getObject then
// supplies the object to compare.
void expectSameObject(CmObject* written, CmObject* read)
{
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isTypeOf("FXmlObject", true)) << read->getClassName();
    const CmObject* made = static_cast<FXmlObject*>(read)->getObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isEqual(written));
    // emplace keeps an entry that is already there. The first meeting therefore records the
    // object, and each later one is compared with that record.
    const auto [seen, first] = g_objectsRead.emplace(written, made);
    EXPECT_EQ(seen->second, made) << "one object, read back as one";
}

// The encoding of the written text decides what to expect: wide text stays wide, ASCII stays
// 8-bit, and other 8-bit text turns wide.
void expectSameText(FStringIDAttribute& written, FStringIDAttribute& read)
{
    ASSERT_EQ(read.getKind(), FAttributeValue::kText);
    if (written.isWideString()) {
        ASSERT_TRUE(read.isWideString());
        EXPECT_TRUE(std::u16string(written.getWideString()) == std::u16string(read.getWideString()));
        return;
    }
    const char* bytes = written.getString();
    if (isAscii(bytes)) {
        ASSERT_FALSE(read.isWideString());
        EXPECT_EQ(std::string(read.getString()), std::string(bytes));
        return;
    }
    // The one documented exception: read in the system code page.
    String expected(bytes, CodePage::System);
    ASSERT_TRUE(read.isWideString());
    EXPECT_TRUE(std::u16string(expected.text16()) == std::u16string(read.getWideString()));
}

void expectSameList(CmObject& written, CmObject& read)
{
    // The written list chooses the casts for both sides, so the classes have to match before any
    // of them is made. Each branch likewise compares the counts before it uses an index on both
    // lists.
    ASSERT_STREQ(read.getClassName(), written.getClassName());
    if (written.isA(FIntList::kClassName)) {
        auto& first = static_cast<FIntList&>(written);
        auto& second = static_cast<FIntList&>(read);
        ASSERT_EQ(second.count(), first.count());
        for (std::int32_t i = 0; i < first.count(); ++i)
            EXPECT_EQ(second.at(i), first.at(i));
    } else if (written.isA(FFloatList::kClassName)) {
        auto& first = static_cast<FFloatList&>(written);
        auto& second = static_cast<FFloatList&>(read);
        ASSERT_EQ(second.count(), first.count());
        // Compared as bits, because 0.0 == -0.0 holds and would hide a lost sign.
        for (std::int32_t i = 0; i < first.count(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(second.at(i)), std::bit_cast<std::uint64_t>(first.at(i)));
    } else if (written.isA(FStringList::kClassName)) {
        auto& first = static_cast<FStringList&>(written);
        auto& second = static_cast<FStringList&>(read);
        ASSERT_EQ(second.count(), first.count());
        for (std::int32_t i = 0; i < first.count(); ++i)
            EXPECT_TRUE(std::u16string(second.at(i)) == std::u16string(first.at(i)));
    } else if (written.isA(FObjectList::kClassName)) {
        auto& first = static_cast<FObjectList&>(written);
        auto& second = static_cast<FObjectList&>(read);
        ASSERT_EQ(second.count(), first.count());
        for (std::int32_t i = 0; i < first.count(); ++i)
            expectSameObject(first.at(i), second.at(i));
    } else {
        // Only lists of sets are left here, as addEntry makes no other kind. Each pair goes back
        // through expectSameSet.
        auto& first = static_cast<FSubList&>(written);
        auto& second = static_cast<FSubList&>(read);
        ASSERT_EQ(second.count(), first.count());
        for (std::int32_t i = 0; i < first.count(); ++i)
            expectSameSet(*first.at(i), *second.at(i));
    }
}

void expectSameEntry(FStringIDAttribute& written, FStringIDAttribute& read)
{
    // The names pile up through nested sets, so a failure shows the whole path to the entry.
    SCOPED_TRACE(written.getName());
    ASSERT_STREQ(read.getName(), written.getName());
    switch (written.getKind()) {
    case FAttributeValue::kInt:
        ASSERT_EQ(read.getKind(), FAttributeValue::kInt);
        EXPECT_EQ(read.getInt(), written.getInt());
        break;
    case FAttributeValue::kFloat:
        ASSERT_EQ(read.getKind(), FAttributeValue::kFloat);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.getFloat()), std::bit_cast<std::uint64_t>(written.getFloat()));
        break;
    case FAttributeValue::kText:
        expectSameText(written, read);
        break;
    default: {
        ASSERT_EQ(read.getKind(), FAttributeValue::kObject);
        CmObject* first = written.getObject();
        CmObject* second = read.getObject();
        ASSERT_NE(second, nullptr);
        if (first->isA(FAttributes::kClassName)) {
            ASSERT_TRUE(second->isA(FAttributes::kClassName));
            expectSameSet(static_cast<FAttributes&>(*first), static_cast<FAttributes&>(*second));
        } else if (first->isTypeOf("FAttrList")) {
            expectSameList(*first, *second);
        } else if (first->isA(CmString::kClassName)) {
            expectSameObject(first, second);
        } else {
            // What is left was written by setBinary. It has to come back as a memory stream, and
            // the contents are compared as bytes, whatever class the written value has.
            EXPECT_TRUE(second->isA(FMemoryStream::kClassName));
            EXPECT_EQ(bytesOfValue(second), bytesOfValue(first));
        }
    }
    }
}

void expectSameSet(FAttributes& written, FAttributes& read)
{
    AttributeList& first = written.getList();
    AttributeList& second = read.getList();
    ASSERT_EQ(second.count(), first.count());
    // Entries are paired by index, so their order has to survive as well. A failed assertion
    // inside one entry leaves only that call, and the loop goes on with the next.
    for (std::int32_t i = 0; i < first.count(); ++i)
        expectSameEntry(*first.at(i), *second.at(i));
}

TEST(FXmlArchiveRoundTrip, SeededRandomSetsReadBackEqual)
{
    std::size_t sharedObjects = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        // Shows the seed in each failure, which is enough to build the same set again.
        SCOPED_TRACE(seed);
        SetMaker maker(seed);
        IPtr<FAttributes> written = maker.make(3);
        auto stream = makeObject<FMemoryStream>();
        FXmlArchive writer(*stream);
        ASSERT_TRUE(writer.writeAttributes("Random", *written));

        stream->rewind();
        auto read = makeObject<FAttributes>();
        // CmString is enough here, because nested sets are written as members of their parent and
        // not as objects with a class.
        FXmlArchive reader(*stream, { "CmString" });
        ASSERT_TRUE(reader.readAttributes("Random", *read)) << String(reader.getErrorText()).text8();
        // The keys are addresses, and a later round may reuse one from a set already freed. Old
        // entries would then be compared with unrelated objects.
        g_objectsRead.clear();
        expectSameSet(*written, *read);
        sharedObjects += g_objectsRead.size();
    }
    // Keeps the identity checks from passing because nothing was there to check. Each seed adds at
    // most three objects, its whole pool, so 60 rounds can reach 180 and have to exceed 60.
    EXPECT_GT(sharedObjects, 60u) << "the sets held objects";
}

} // namespace
