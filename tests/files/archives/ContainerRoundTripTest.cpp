/*
 * Writes containers to bytes with FSimpleArchive, reads them back and compares class, ownership
 * mode, order and object identity. The parameterized test runs each kind in the table under three
 * ownership modes; dictionaries, nested containers and memory streams have tests of their own. The
 * bytes come from written and are then read from a fresh stream with the names from
 * allowedClasses. Identity is checked by comparing pointers, since an element stored twice must
 * come back as one object, not as two equal ones.
 */
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmArray.h"
#include "objects/CmBTree.h"
#include "objects/CmBTreeDictionary.h"
#include "objects/CmDLinkedList.h"
#include "objects/CmDictionary.h"
#include "objects/CmHashTable.h"
#include "objects/CmLinkedList.h"
#include "objects/CmOrderedArray.h"
#include "objects/CmQueue.h"
#include "objects/CmStack.h"
#include "tests/files/ArchivedKey.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace TestSupport;

namespace {

struct ContainerKind {
    const char* className;
    IPtr<CmContainer> (*make)();
};

template <typename Container> IPtr<CmContainer> makeEmpty()
{
    return makeObject<Container>();
}

// Every container class of the object library that holds plain elements: one line each.
const ContainerKind kContainerKinds[] = {
    { "CmArray", &makeEmpty<CmArray> },
    { "CmOrderedArray", &makeEmpty<CmOrderedArray> },
    { "CmBTree", &makeEmpty<CmBTree> },
    { "CmHashTable", &makeEmpty<CmHashTable> },
    { "CmLinkedList", &makeEmpty<CmLinkedList> },
    { "CmDLinkedList", &makeEmpty<CmDLinkedList> },
    { "CmQueue", &makeEmpty<CmQueue> },
    { "CmStack", &makeEmpty<CmStack> },
};

// Taking names from the table means that a kind added there is passed to the reading archives as
// well; the fixed names cover elements, pairs, dictionaries and streams.
std::vector<const char*> allowedClasses()
{
    std::vector<const char*> allowed { "ArchivedKey", "CmAssociation", "CmBTreeDictionary", "CmDictionary",
        "FMemoryStream" };
    for (const ContainerKind& kind : kContainerKinds)
        allowed.push_back(kind.className);
    return allowed;
}

// An adopting container takes over a reference, so one is added first and the caller's IPtr keeps
// its own; a key added twice gets two. A failed ASSERT leaves only this helper, not the calling
// test.
void addTo(CmContainer& container, CmObject* element)
{
    if (container.getOwnership() == Ownership::Adopt)
        element->addRef();
    ASSERT_TRUE(container.add(element));
}

// The cast requires that the container holds nothing but ArchivedKey elements. Keys 3 and 7 give
// "3 7 ".
std::string keysOf(const CmContainer& container)
{
    std::string keys;
    const auto iterator = container.newIterator();
    while (!iterator->done())
        keys += std::to_string(static_cast<ArchivedKey*>(iterator->next())->key()) + " ";
    return keys;
}

std::string written(const CmObject& object)
{
    FMemoryStream stream;
    FSimpleArchive archive(stream, FArchive::kWriting);
    EXPECT_TRUE(archive.writeObject(&object));
    // Copies the bytes out, because the stream that holds them ends with this function.
    return std::string(reinterpret_cast<const char*>(stream.getData()), std::size_t(stream.getSize()));
}

class ContainerRoundTrip : public ::testing::TestWithParam<std::tuple<ContainerKind, Ownership>> { };

TEST_P(ContainerRoundTrip, ClassModeOrderAndSharedElementsComeBack)
{
    const auto [kind, mode] = GetParam();
    const IPtr<CmContainer> original = kind.make();
    // Must come before the adds: addTo reads the mode to decide about the extra reference.
    original->setOwnership(mode);
    const auto shared = newKey(7);
    const std::vector<IPtr<ArchivedKey>> others { newKey(3), newKey(1), newKey(9) };
    // Five entries from four objects, added as 3, 7, 1, 7, 9; the repeated key is what tests
    // sharing.
    addTo(*original, others[0]);
    addTo(*original, shared);
    addTo(*original, others[1]);
    addTo(*original, shared);
    addTo(*original, others[2]);
    const std::string bytes = written(*original);

    FMemoryStream stream;
    stream.writeRaw(bytes.data(), std::int32_t(bytes.size()));
    stream.rewind();
    FSimpleArchive archive(stream, FArchive::kReading, allowedClasses());
    // Asks for the base class; which concrete class came back is checked below.
    const IPtr<CmObject> object = archive.readObject(CmContainer::kClassName);
    ASSERT_TRUE(object) << archive.getStatus();
    EXPECT_EQ(stream.tell(), std::int64_t(bytes.size()));
    const auto* read = static_cast<const CmContainer*>(object.get());
    EXPECT_STREQ(read->getClassName(), kind.className);
    EXPECT_EQ(read->getOwnership(), mode);
    EXPECT_EQ(read->count(), 5);
    // Compared with the original rather than a fixed text, because a kind may iterate in an order
    // other than 3, 7, 1, 7, 9.
    EXPECT_EQ(keysOf(*read), keysOf(*original));
    std::vector<CmObject*> sevens;
    const auto iterator = read->newIterator();
    while (!iterator->done())
        if (CmObject* element = iterator->next(); static_cast<ArchivedKey*>(element)->key() == 7)
            sevens.push_back(element);
    ASSERT_EQ(sevens.size(), 2u);
    EXPECT_EQ(sevens[0], sevens[1]);
    // The original key is still alive here, so a different address means a newly made object and
    // not reused memory.
    EXPECT_NE(sevens[0], shared.get());
}

std::string nameOf(const ::testing::TestParamInfo<std::tuple<ContainerKind, Ownership>>& info)
{
    // Google Test needs a unique name for each case; the mode number separates the three runs of a
    // class.
    return std::string(std::get<0>(info.param).className) + "Mode"
        + std::to_string(static_cast<int>(std::get<1>(info.param)));
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerRoundTrip,
    ::testing::Combine(
        ::testing::ValuesIn(kContainerKinds), ::testing::Values(Ownership::None, Ownership::Adopt, Ownership::Share)),
    &nameOf);

// Writes a sharing dictionary of keys 3, 1, 2 with one value for all, reads it back, and checks the
// pairs, the mode and that the value came back as one object; firstKey is where iteration starts.
template <typename Dictionary> void checkDictionaryRoundTrip(int firstKey)
{
    Dictionary original;
    original.setOwnership(Ownership::Share);
    const auto sharedValue = newKey(100);
    // The key temporaries end with each statement; the sharing dictionary keeps its own
    // references.
    for (int key : { 3, 1, 2 })
        ASSERT_TRUE(original.addPair(newKey(key), sharedValue));
    const std::string bytes = written(original);

    FMemoryStream stream;
    stream.writeRaw(bytes.data(), std::int32_t(bytes.size()));
    stream.rewind();
    IPtr<CmObject> object;
    {
        FSimpleArchive archive(stream, FArchive::kReading, allowedClasses());
        object = archive.readObject(Dictionary::kClassName);
    }
    // The dictionary holds its own references: it outlives the archive.
    ASSERT_TRUE(object);
    auto* read = static_cast<Dictionary*>(object.get());
    EXPECT_EQ(read->getOwnership(), Ownership::Share);
    EXPECT_EQ(read->count(), 3);
    // A fresh key object finds the pair, so the lookup goes by the key's value and not by its
    // address.
    CmObject* value = read->lookup(newKey(1));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<ArchivedKey*>(value)->key(), 100);
    EXPECT_EQ(read->lookup(newKey(2)), value);
    EXPECT_EQ(read->lookup(newKey(3)), value);
    // With pairs added as 3, 1, 2, the B-tree dictionary is expected to start at its smallest key,
    // 1, and CmDictionary at 3.
    const auto* first = static_cast<CmAssociation*>(read->at(0));
    EXPECT_EQ(static_cast<ArchivedKey*>(first->getKey())->key(), firstKey);
}

TEST(ContainerRoundTrip, DictionariesKeepPairsModeAndASharedValue)
{
    // A failed ASSERT in the first call returns from the helper only, so the second dictionary is
    // still checked.
    checkDictionaryRoundTrip<CmBTreeDictionary>(1);
    checkDictionaryRoundTrip<CmDictionary>(3);
}

TEST(ContainerRoundTrip, ContainersSharedAcrossContainersComeBackAsOne)
{
    CmArray outer;
    outer.setOwnership(Ownership::Share);
    const auto tree = makeObject<CmBTree>(4);
    tree->setOwnership(Ownership::Share);
    const auto key = newKey(5);
    ASSERT_TRUE(tree->add(key));
    const auto table = makeObject<CmHashTable>(3);
    table->setOwnership(Ownership::Share);
    ASSERT_TRUE(table->add(key));
    // The tree goes in twice and the key sits in both inner containers, so sharing is tested at
    // two depths.
    for (CmObject* element :
        { static_cast<CmObject*>(tree), static_cast<CmObject*>(table), static_cast<CmObject*>(tree) })
        ASSERT_TRUE(outer.add(element));
    const std::string bytes = written(outer);

    FMemoryStream stream;
    stream.writeRaw(bytes.data(), std::int32_t(bytes.size()));
    stream.rewind();
    FSimpleArchive archive(stream, FArchive::kReading, allowedClasses());
    const auto object = archive.readObject(CmArray::kClassName);
    ASSERT_TRUE(object);
    const auto* read = static_cast<CmArray*>(object.get());
    ASSERT_EQ(read->count(), 3);
    EXPECT_EQ(read->at(0), read->at(2));
    const auto* readTree = static_cast<CmBTree*>(read->at(0));
    const auto* readTable = static_cast<CmHashTable*>(read->at(1));
    EXPECT_EQ(readTree->at(0), readTable->at(0));
}

TEST(ContainerRoundTrip, MemoryStreamsComeBackWithTheirBytes)
{
    // The explicit length 12 keeps the zero byte in the middle and the five characters after it.
    const std::string content("stream\0bytes", 12);
    CmArray outer;
    // The adopting array takes over the reference each new stream starts with, so the raw pointers
    // need no release here.
    outer.setOwnership(Ownership::Adopt);
    auto* filled = new FMemoryStream;
    filled->writeRaw(content.data(), std::int32_t(content.size()));
    ASSERT_TRUE(outer.add(filled));
    ASSERT_TRUE(outer.add(new FMemoryStream));
    const std::string bytes = written(outer);

    FMemoryStream stream;
    fillStream(stream, bytes);
    FSimpleArchive archive(stream, FArchive::kReading, allowedClasses());
    const auto object = archive.readObject(CmArray::kClassName);
    ASSERT_TRUE(object) << archive.getStatus();
    EXPECT_EQ(stream.tell(), std::int64_t(bytes.size()));
    const auto* read = static_cast<CmArray*>(object.get());
    ASSERT_EQ(read->count(), 2);
    // The class is settled before the casts below, which check nothing themselves.
    for (std::int32_t i = 0; i < 2; ++i)
        ASSERT_STREQ(read->at(i)->getClassName(), FMemoryStream::kClassName);
    const auto* readFilled = static_cast<FMemoryStream*>(read->at(0));
    ASSERT_EQ(readFilled->getSize(), std::int64_t(content.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(readFilled->getData()), content.size()), content);
    EXPECT_EQ(static_cast<FMemoryStream*>(read->at(1))->getSize(), 0);

    // Cut inside the first stream's bytes: its count is more than what follows, and is refused.
    const std::string cut = bytes.substr(0, bytes.find("stream") + 6);
    // The search for "stream" is case-sensitive, so it skips the class name FMemoryStream and
    // finds the content, of which 6 of 12 bytes remain.
    FMemoryStream cutStream;
    fillStream(cutStream, cut);
    FSimpleArchive cutArchive(cutStream, FArchive::kReading, allowedClasses());
    EXPECT_FALSE(cutArchive.readObject(CmArray::kClassName));
    EXPECT_EQ(cutArchive.getStatus(), FArchive::kStreamFailure);
}

} // namespace
