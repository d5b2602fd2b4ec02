/*
 * Checks the defaults CmObject gives to classes that override little or nothing: type names,
 * identity, address order, hashing, change delivery, cloning, persistence and creation by name.
 * Plain instances show the defaults, while Number brings value equality for contrast. Changes
 * enter through the untyped IDependent interface, are routed by CmObject to its typed update, and
 * end in ChangeRecorder. Reference counts are read along the way, so an extra IPtr to a tested
 * object would change the expected numbers.
 */
#include "objects/CmObject.h"

#include "core/base/ClassFactory.h"
#include "core/base/UpdateHandler.h"
#include "core/structures/ArrayList.h"
#include "core/structures/HashSet.h"
#include "core/structures/TreeSet.h"
#include "tests/core/MemoryByteStream.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/Number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using TestSupport::countOf;
using TestSupport::newNumber;
using TestSupport::Number;

namespace {

// Counts the changes that reach it typed, and remembers the last.
class ChangeRecorder : public CmObject {
public:
    using CmObject::update;
    // Overriding one overload would hide the others named update, which the using line above
    // brings back into view. Calls made through IDependent reach this override by way of the
    // routing in CmObject.
    void update(CmObject* changed, std::int32_t message) override
    {
        ++calls;
        lastChanged = changed;
        lastMessage = message;
    }

    int calls = 0;
    // Borrowed, not counted: holding a reference here would raise the sender's count to 2 and
    // break the routing test, which expects 1.
    CmObject* lastChanged = nullptr;
    std::int32_t lastMessage = 0;
};

// A subclass that keeps every default, clone included.
class Bare : public CmObject { };

// The returned vector keeps all the objects alive at once, so their addresses are sure to differ;
// the identity and order tests rely on that.
std::vector<IPtr<CmObject>> plainObjects(int count)
{
    std::vector<IPtr<CmObject>> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(makeObject<CmObject>());
    return objects;
}

} // namespace

TEST(CmObject, AnswersItsOwnNameAndFObjectOnlyWithBaseClasses)
{
    const IPtr<CmObject> object = makeObject<CmObject>();
    EXPECT_STREQ(object->getClassName(), "CmObject");
    // Names must match in full and in case. Without base classes the object answers to its own
    // name alone, so "FObject" turns from false to true with the flag. A null name is answered
    // with false in both modes.
    const struct {
        const char* name;
        bool askBaseClasses;
        bool answer;
    } cases[] = {
        { "CmObject", false, true },
        { "CmObject", true, true },
        { "FObject", false, false },
        { "FObject", true, true },
        { "cmobject", true, false },
        { "CMOBJECT", false, false },
        { "CmObjec", true, false },
        { "CmContainer", true, false },
        { nullptr, false, false },
        { nullptr, true, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(object->isTypeOf(c.name, c.askBaseClasses), c.answer)
            << (c.name ? c.name : "(null)") << " bases " << c.askBaseClasses;
    // isA gives the same answers here as isTypeOf with base classes switched off.
    EXPECT_TRUE(object->isA("CmObject"));
    EXPECT_FALSE(object->isA("FObject"));
    EXPECT_FALSE(object->isA(nullptr));
}

TEST(CmObject, PlainObjectsAreEqualOnlyToThemselves)
{
    const auto objects = plainObjects(2);
    EXPECT_TRUE(objects[0]->isEqual(objects[0]));
    EXPECT_FALSE(objects[0]->isEqual(objects[1]));
    EXPECT_FALSE(objects[1]->isEqual(objects[0]));
    EXPECT_FALSE(objects[0]->isEqual(nullptr));
}

TEST(CmObject, PlainObjectsOrderByAddressAntisymmetrically)
{
    auto objects = plainObjects(8);
    for (const auto& a : objects) {
        EXPECT_EQ(a->compare(a), 0);
        for (const auto& b : objects) {
            // An object compared with itself gives 0, which the check for a result of 1 below
            // would reject.
            if (a == b)
                continue;
            EXPECT_EQ(a->compare(b), -b->compare(a));
            // Antisymmetry alone would also accept 5 and -5; this pins the two results to 1 and
            // -1.
            EXPECT_TRUE(a->compare(b) == 1 || b->compare(a) == 1);
            // std::less is guaranteed to order unrelated pointers consistently, which the built-in
            // < is not.
            EXPECT_EQ(a->compare(b) < 0, std::less<CmObject*>()(a.get(), b.get()))
                << "the object at the lower address sorts first";
        }
    }
}

TEST(CmObject, HashStaysBelowTheTableSizeAndStable)
{
    const auto objects = plainObjects(16);
    // Size 1 leaves slot 0 as the sole valid answer, and 0xFFFFFFFF is the largest size the
    // parameter can carry.
    for (std::uint32_t tableSize : { 1u, 2u, 7u, 16u, 1000u, 0xFFFFFFFFu }) {
        for (const auto& object : objects) {
            EXPECT_LT(object->hash(tableSize), tableSize);
            EXPECT_EQ(object->hash(tableSize), object->hash(tableSize));
        }
    }
    EXPECT_EQ(objects[0]->hash(1), 0u);
    EXPECT_EQ(objects[0]->hash(0), 0u) << "no division by a table size of 0";
}

TEST(CmObject, ChangesOfLibraryObjectsArriveTyped)
{
    ChangeRecorder recorder;
    const IPtr<CmObject> sender = makeObject<CmObject>();
    // Going through the interface picks the overload for untyped senders. A direct call on
    // recorder with a CmObject would choose the typed override and skip the routing under test.
    IDependent& dependent = recorder;

    dependent.update(sender, 42);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.lastChanged, sender.get());
    EXPECT_EQ(recorder.lastMessage, 42);

    const IPtr<Number> number = newNumber(1);
    dependent.update(number, -7);
    EXPECT_EQ(recorder.calls, 2);
    EXPECT_EQ(recorder.lastChanged, number.get()) << "subclasses are library objects too";
    EXPECT_EQ(recorder.lastMessage, -7);
    EXPECT_EQ(countOf(number), 1u) << "routing keeps no reference";
}

TEST(CmObject, ChangesOfOtherSendersAreDropped)
{
    ChangeRecorder recorder;
    IDependent& dependent = recorder;
    const IPtr<FObject> plain = makeObject<FObject>();
    TestSupport::MemoryByteStream foreign;

    // None of these three can be passed on as a CmObject: a null, a bare FObject and a byte
    // stream. The typed override must therefore not run, and the dropped FObject must not be
    // retained.
    dependent.update(nullptr, 1);
    dependent.update(plain, 1);
    dependent.update(&foreign, 1);
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_EQ(countOf(plain), 1u);
}

TEST(CmObject, DependentsHearChangesThroughTheUpdateHandler)
{
    ASSERT_TRUE(UpdateHandler::instance(true));
    ChangeRecorder recorder;
    const IPtr<Number> sender = newNumber(5);
    sender->addDependent(&recorder);
    sender->changed(3);
    // The recorder lives on the stack, so its registration has to end before the test does.
    // Message 4 then goes unheard, leaving one call and message 3.
    sender->removeDependent(&recorder);
    sender->changed(4);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.lastChanged, sender.get());
    EXPECT_EQ(recorder.lastMessage, 3);
}

TEST(CmObject, CloneOfAPlainObjectIsANewPlainObject)
{
    const IPtr<CmObject> original = makeObject<CmObject>();
    const IPtr<CmObject> copy = original->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(countOf(copy), 1u);
    EXPECT_EQ(countOf(original), 1u);

    // The inherited clone builds a CmObject whatever the real class is, so a subclass that wants
    // its type and fields copied has to override it.
    const IPtr<CmObject> bare = makeObject<Bare>();
    const IPtr<CmObject> bareCopy = bare->clone();
    EXPECT_EQ(dynamic_cast<Bare*>(bareCopy.get()), nullptr) << "a class without its own clone clones plain";
    EXPECT_STREQ(bareCopy->getClassName(), "CmObject");
}

TEST(CmObject, PlainObjectsHaveNoStateToPersist)
{
    const IPtr<CmObject> object = makeObject<CmObject>();
    TestSupport::MemoryArchive archive;
    EXPECT_TRUE(object->writeTo(archive));
    EXPECT_TRUE(archive.bytes().empty());
    archive.rewind();
    // Reading succeeds although the archive is empty, so a plain object must not try to fetch even
    // one byte.
    EXPECT_TRUE(object->readFrom(archive));

    TestSupport::FakeAttributeSet attributes;
    // The result means something different from writeTo above: it tells whether attributes were
    // stored, not whether the call went through.
    EXPECT_FALSE(object->storeAttributes(attributes)) << "false: nothing was stored";
    EXPECT_TRUE(attributes.count() == 0u);
    EXPECT_TRUE(attributes.setInt("x", 1, 0));
    EXPECT_FALSE(object->restoreAttributes(attributes));
}

TEST(CmObject, RegistryRecordCreatesPlainObjects)
{
    const IPtr<CmObject> object = makeObject<CmObject>();
    const MetaClass* record = object->getMetaClass();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getName(), "CmObject");
    // The chain of records ends at CmObject, even though isTypeOf also knows FObject as a base.
    EXPECT_EQ(record->getParent(), nullptr);
    EXPECT_EQ(record->getVersion(), 0);
    EXPECT_FALSE(record->getClassId().isValid());

    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->findByName("CmObject"), record);
    const IPtr<FUnknown> made = factory->createByName("CmObject");
    // castObject adds no reference, so the count below stays 1 and madeObject is valid only as
    // long as made holds it.
    CmObject* madeObject = castObject<CmObject>(made);
    ASSERT_NE(madeObject, nullptr);
    EXPECT_STREQ(madeObject->getClassName(), "CmObject");
    EXPECT_EQ(countOf(madeObject), 1u);

    EXPECT_TRUE(newNumber(1)->getMetaClass()->isDerivedFrom("CmObject"));
}

TEST(CmObject, StructuresContainersSeeValueEquality)
{
    // Equal keys in two distinct objects: the containers below store pointers, yet have to treat a
    // and sameKey as the same value.
    const IPtr<Number> a = newNumber(1, 1);
    const IPtr<Number> sameKey = newNumber(1, 2);
    const IPtr<Number> b = newNumber(2);

    Structures::ArrayList<CmObject*> list;
    list.add(b);
    list.add(a);
    // find returns a pointer to the stored slot, or null on a miss, so it is checked before being
    // dereferenced.
    ASSERT_NE(list.find(sameKey.get()), nullptr);
    EXPECT_EQ(*list.find(sameKey.get()), a.get());

    Structures::TreeSet<CmObject*> ordered;
    EXPECT_TRUE(ordered.add(b));
    EXPECT_TRUE(ordered.add(a));
    EXPECT_FALSE(ordered.add(sameKey)) << "an equal key is present";
    EXPECT_EQ(*ordered.begin(), a.get());

    Structures::HashSet<CmObject*> hashed;
    EXPECT_TRUE(hashed.add(a));
    // Refusing sameKey takes matching hashes as well as isEqual; a hash made from the address
    // could send the two to different slots.
    EXPECT_FALSE(hashed.add(sameKey));
    EXPECT_FALSE(hashed.contains(b));
}
