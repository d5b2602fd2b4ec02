/*
 * Tests what FObject gives its subclasses: reference counting, interface queries, class names,
 * casts and change messages. Probe reports its own destruction and the updateDone calls it
 * receives, TwoInterfaces adds further interface bases, and PlainUnknown stands for objects that
 * are no FObject. Change messages are tested twice: without a global update handler, where the
 * object calls updateDone itself, and with a recording one that the fixture installs before each
 * test and takes out afterwards. Raw pointers appear where a test drops the last reference itself;
 * elsewhere IPtr does it.
 */
#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/base/IUpdateHandler.h"
#include "core/base/IUpdateManager.h"

#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using TestSupport::countOf;

namespace {

// Counts its destructions and the updateDone calls it gets.
class Probe : public FObject {
    DECLARE_FOBJECT_CLASS(Probe, FObject, "Probe")

    explicit Probe(int* destroyed = nullptr)
        : m_destroyed(destroyed)
    { }
    ~Probe() override
    {
        // Null means that nobody counts, as for probes made without an argument. The counter lies
        // outside the object, so it can be read after deletion.
        if (m_destroyed)
            ++*m_destroyed;
    }
    // Keeps the messages in order of arrival, so a test can check both their number and their
    // order.
    void updateDone(std::int32_t message) override { updateDoneMessages.push_back(message); }

    std::vector<std::int32_t> updateDoneMessages;

private:
    int* m_destroyed;
};

// A second level below FObject, for checks that a name or cast reaches a base which is neither the
// object's own class nor the root.
class SpecialProbe : public Probe {
    DECLARE_FOBJECT_CLASS(SpecialProbe, Probe, "SpecialProbe")
    using Probe::Probe;
};

// Takes and gives back references to itself while it is being destroyed.
class ReferencesItselfWhileDying : public FObject {
public:
    ReferencesItselfWhileDying(int* destroyed, std::uint32_t* addRefResult, std::uint32_t* releaseResult)
        : m_destroyed(destroyed)
        , m_addRefResult(addRefResult)
        , m_releaseResult(releaseResult)
    { }
    ~ReferencesItselfWhileDying() override
    {
        // A second deletion would run this destructor again and raise the counter to 2. The two
        // results go out through pointers as well, since the object is gone when the test reads
        // them.
        ++*m_destroyed;
        *m_addRefResult = addRef();
        *m_releaseResult = release();
        IPtr<FObject> held(this); // an IPtr made and dropped here must not delete again
    }

private:
    int* m_destroyed;
    std::uint32_t* m_addRefResult;
    std::uint32_t* m_releaseResult;
};

// Two interfaces that know nothing of each other but declare the same function, so one whoAmI in
// the class overrides both.
class ITestA : public FUnknown {
public:
    static constexpr FUID iid { 0x11111111, 0x22222222, 0x33333333, 0x44444444 };
    virtual int whoAmI() = 0;
};

class ITestB : public FUnknown {
public:
    static constexpr FUID iid { 0x55555555, 0x66666666, 0x77777777, 0x88888888 };
    virtual int whoAmI() = 0;
};

class TwoInterfaces : public FObject, public ITestA, public ITestB {
    DECLARE_FOBJECT_CLASS(TwoInterfaces, FObject, "TwoInterfaces")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // Its own interfaces are tried first; other IDs, and the refusal of unknown ones, are left
        // to FObject. Without that last step the object would lose its identity query.
        if (answerQuery<ITestA>(this, iid, object) || answerQuery<ITestB>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    int whoAmI() override { return 42; }
};

// An interface object that is not an FObject.
class PlainUnknown : public FUnknown {
public:
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (iidEqual(iid, FUnknown::iid)) {
            addRef();
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return ++count; }
    // Deletes nothing at zero, since the test keeps the object on the stack.
    std::uint32_t release() override { return --count; }

    std::uint32_t count = 1;
};

} // namespace

TEST(FObject, CountStartsAtOneAndTheLastReleaseDeletes)
{
    int destroyed = 0;
    // A raw pointer owning the first reference: an IPtr would release the object again after the
    // test had already deleted it.
    auto* probe = new Probe(&destroyed);
    EXPECT_EQ(probe->addRef(), 2u);
    EXPECT_EQ(probe->release(), 1u);
    EXPECT_EQ(destroyed, 0);
    // The object is gone after this call, so the next check reads the outside counter and not the
    // probe.
    EXPECT_EQ(probe->release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(FObject, ReferencesTakenByTheDestructorNeverDeleteTwice)
{
    int destroyed = 0;
    std::uint32_t addRefResult = 0, releaseResult = 0;
    auto* object = new ReferencesItselfWhileDying(&destroyed, &addRefResult, &releaseResult);
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(destroyed, 1);
    // While the destructor runs, the count stands at kDestroyingCount. addRef therefore gives one
    // more and release comes back to that value instead of zero, so no second deletion starts.
    EXPECT_EQ(addRefResult, static_cast<std::uint32_t>(FObject::kDestroyingCount + 1));
    EXPECT_EQ(releaseResult, static_cast<std::uint32_t>(FObject::kDestroyingCount));
}

TEST(FObject, AnswersItsThreeIdsWithOneIdentityAndOneReferenceEach)
{
    auto probe = makeObject<Probe>();
    const FUID* ids[] = { &FUnknown::iid, &IDependent::iid, &FObject::iid };
    std::uint32_t expectedCount = 1;
    for (const FUID* id : ids) {
        void* answered = nullptr;
        ASSERT_EQ(probe->queryInterface(*id, &answered), kResultOk);
        // Compared as plain addresses: whichever ID is asked for, the answer must be the same
        // pointer.
        EXPECT_EQ(answered, static_cast<void*>(probe.get()));
        // Each successful query adds a reference that is kept for now, so the count runs 2, 3, 4.
        EXPECT_EQ(countOf(probe.get()), ++expectedCount);
    }
    // Gives back the three references from the queries: expectedCount is 4, so i runs from 1 to 3
    // and the IPtr's own reference remains.
    for (std::uint32_t i = 1; i < expectedCount; ++i)
        probe->release();

    // Starts as a pointer that is not null, so the check below proves that a refused query clears
    // it.
    void* answered = &expectedCount;
    EXPECT_EQ(probe->queryInterface(ITestA::iid, &answered), kNoInterface);
    EXPECT_EQ(answered, nullptr);
    EXPECT_EQ(countOf(probe.get()), 1u);
}

TEST(FObject, ObjectIdIsMadeAtRandomAndDiffersFromTheConstantIds)
{
    EXPECT_TRUE(FObject::iid.isValid());
    EXPECT_NE(FObject::iid, FUnknown::iid);
    EXPECT_NE(FObject::iid, IDependent::iid);
    // The upper four bits of byte 6 hold the version of such an ID; a byte 0x4A, for example,
    // gives 4.
    EXPECT_EQ(FObject::iid.bytes()[6] >> 4, 4) << "a random (version 4) ID";
}

TEST(FObject, FurtherInterfacesAreSubObjectsSharingOneCount)
{
    auto object = makeObject<TwoInterfaces>();
    // The cast picks one path to FUnknown. TwoInterfaces inherits it through several bases, so a
    // direct conversion would be ambiguous.
    auto a = queryAs<ITestA>(static_cast<FObject*>(object.get()));
    auto b = queryAs<ITestB>(static_cast<FObject*>(object.get()));
    ASSERT_TRUE(a && b);
    // The two interfaces are separate parts of one object, so their addresses differ although both
    // belong to it.
    EXPECT_NE(static_cast<void*>(a.get()), static_cast<void*>(b.get()));
    EXPECT_EQ(a->whoAmI(), 42);
    EXPECT_EQ(b->whoAmI(), 42);
    // One reference from makeObject and one from each query make 3, and the number must be the
    // same through whichever base it is read.
    EXPECT_EQ(countOf(static_cast<FObject*>(object.get())), 3u);
    EXPECT_EQ(countOf(a.get()), 3u);
    EXPECT_EQ(countOf(b.get()), 3u);

    // Every interface pointer leads back to one identity.
    auto identityFromB = queryAs<FUnknown>(b.get());
    // Identity is the FUnknown reached through FObject. Comparing interface pointers directly
    // would not show that two of them belong to one object.
    EXPECT_EQ(identityFromB.get(), static_cast<FUnknown*>(static_cast<FObject*>(object.get())));
    EXPECT_EQ(FObject::fromUnknown(b.get()), static_cast<FObject*>(object.get()));
    // A query from one added interface straight to the other, without going through the FObject
    // pointer first.
    auto bFromA = queryAs<ITestB>(a.get());
    EXPECT_EQ(bFromA.get(), b.get());
}

TEST(FObject, ClassNameTests)
{
    auto plain = makeObject<FObject>();
    auto probe = makeObject<Probe>();
    auto special = makeObject<SpecialProbe>();
    // isA accepts the object's own class alone. isTypeOf with true also accepts its bases, so
    // SpecialProbe is a Probe there; with false it answers like isA. Part of a name, other case
    // and null match nothing.
    const struct {
        const FObject* object;
        const char* name;
        bool isA;
        bool isTypeOfWithBases;
        bool isTypeOfWithoutBases;
    } cases[] = {
        { plain.get(), "FObject", true, true, true },
        { plain.get(), "Probe", false, false, false },
        { probe.get(), "FObject", false, true, false },
        { probe.get(), "Probe", true, true, true },
        { special.get(), "FObject", false, true, false },
        { special.get(), "Probe", false, true, false },
        { special.get(), "SpecialProbe", true, true, true },
        { special.get(), "specialprobe", false, false, false },
        { special.get(), "Special", false, false, false },
        { special.get(), nullptr, false, false, false },
    };
    for (const auto& c : cases) {
        // A null name needs replacing here, as a std::string must not be built from a null
        // pointer.
        const std::string where = std::string(c.object->getClassName()) + " / " + (c.name ? c.name : "(null)");
        EXPECT_EQ(c.object->isA(c.name), c.isA) << where;
        EXPECT_EQ(c.object->isTypeOf(c.name, true), c.isTypeOfWithBases) << where;
        EXPECT_EQ(c.object->isTypeOf(c.name, false), c.isTypeOfWithoutBases) << where;
    }
    EXPECT_STREQ(plain->getClassName(), "FObject");
    EXPECT_STREQ(special->getClassName(), "SpecialProbe");
}

TEST(FObject, CastObjectFindsTheClassAndLeavesCountsUnchanged)
{
    EXPECT_EQ(castObject(nullptr, "Probe"), nullptr);

    PlainUnknown plain;
    EXPECT_EQ(castObject(&plain, "FObject"), nullptr);
    // Still 1: a failed cast leaves no reference behind from its search.
    EXPECT_EQ(plain.count, 1u);

    auto special = makeObject<SpecialProbe>();
    FUnknown* unknown = static_cast<FObject*>(special.get());
    EXPECT_EQ(castObject(unknown, "TwoInterfaces"), nullptr);
    // The cast finds the base class by name and answers the same object, without adding a
    // reference for the caller.
    EXPECT_EQ(castObject(unknown, "Probe"), special.get());
    EXPECT_EQ(castObject<Probe>(unknown), special.get());
    EXPECT_EQ(castObject<SpecialProbe>(unknown), special.get());
    EXPECT_EQ(castObject<TwoInterfaces>(unknown), nullptr);
    EXPECT_EQ(countOf(special.get()), 1u);

    auto two = makeObject<TwoInterfaces>();
    auto b = queryAs<ITestB>(static_cast<FObject*>(two.get()));
    // Starts from an added interface, whose address is not that of the whole object, so the cast
    // has to find the way back to it.
    EXPECT_EQ(castObject<TwoInterfaces>(b.get()), two.get());
    EXPECT_EQ(countOf(b.get()), 2u) << "only the IPtr's reference is added";
}

TEST(FObject, SameInstanceIsPointerIdentityWithoutQuery)
{
    auto two = makeObject<TwoInterfaces>();
    FObject* object = two.get();
    EXPECT_TRUE(object->isSameInstance(object));
    // Same object, but the address of its ITestB part. Without a query the two pointers are just
    // unequal, so the answer is false.
    EXPECT_FALSE(object->isSameInstance(static_cast<ITestB*>(two.get())));
    auto other = makeObject<FObject>();
    EXPECT_FALSE(object->isSameInstance(other.get()));
}

TEST(FObject, WithoutUpdateHandlerChangesOnlyCallUpdateDone)
{
    // Stops the test if a handler is installed, because the changes would then go to it and the
    // expectations below would not hold.
    ASSERT_EQ(globalUpdateHandler.load(), nullptr);
    auto probe = makeObject<Probe>();
    auto dependent = makeObject<Probe>();
    probe->addDependent(dependent);
    probe->changed(IDependent::kMessageChanged);
    EXPECT_EQ(probe->updateDoneMessages, std::vector<std::int32_t> { 1 });
    probe->deferUpdate(3);
    // With nobody to hold a change back, a deferred one is reported at once, just like a direct
    // one.
    EXPECT_EQ(probe->updateDoneMessages, (std::vector<std::int32_t> { 1, 3 }));
    probe->removeDependent(dependent);
    // The dependent hears nothing although it was added, since passing changes on is the handler's
    // work.
    EXPECT_TRUE(dependent->updateDoneMessages.empty());
}

namespace {

// Records what objects ask of the update handler.
class RecordingUpdateHandler : public FObject, public IUpdateHandler, public IUpdateManager {
    DECLARE_FOBJECT_CLASS(RecordingUpdateHandler, FObject, "RecordingUpdateHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IUpdateHandler>(this, iid, object) || answerQuery<IUpdateManager>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    using FObject::addDependent;
    using FObject::removeDependent;
    // Declaring this overload hides the one of FObject with a single argument; the using
    // declarations above keep both callable.
    ResultCode addDependent(FUnknown* object, IDependent* dependent) override
    {
        return record("add", object, dependent, 0);
    }
    ResultCode removeDependent(FUnknown* object, IDependent* dependent) override
    {
        return record("remove", object, dependent, 0);
    }
    ResultCode triggerUpdates(FUnknown* object, std::int32_t message) override
    {
        return record("trigger", object, nullptr, message);
    }
    ResultCode deferUpdates(FUnknown* object, std::int32_t message) override
    {
        return record("defer", object, nullptr, message);
    }
    ResultCode cancelUpdates(FUnknown* object) override { return record("cancel", object, nullptr, 0); }
    ResultCode triggerDeferredUpdates(FUnknown* object) override { return record("deliver", object, nullptr, 0); }

    // Holds bare pointers without references. They may be compared after an object has died, but
    // not followed.
    struct Call {
        std::string what;
        FUnknown* object;
        IDependent* dependent;
        std::int32_t message;
    };
    std::vector<Call> calls;

private:
    // Answers success for every call and passes nothing on, so the tests see the requests alone
    // and no effects of them.
    ResultCode record(const char* what, FUnknown* object, IDependent* dependent, std::int32_t message)
    {
        calls.push_back({ what, object, dependent, message });
        return kResultOk;
    }
};

class FObjectWithUpdateHandler : public testing::Test {
protected:
    void SetUp() override
    {
        IUpdateHandler* none = nullptr;
        // Installs the handler only where none is set, so a leftover from another test fails here
        // instead of being overwritten. The exchange needs a variable for the expected value,
        // hence none.
        ASSERT_TRUE(globalUpdateHandler.compare_exchange_strong(none, handler.get()));
    }
    // The global pointer holds no reference of its own. It is cleared before the fixture and its
    // handler are destroyed, but after the test's local objects, which can still reach the handler
    // as they die.
    void TearDown() override { globalUpdateHandler.store(nullptr); }

    IPtr<RecordingUpdateHandler> handler = makeObject<RecordingUpdateHandler>();
};

} // namespace

TEST_F(FObjectWithUpdateHandler, DependentsAndChangesGoThroughTheHandler)
{
    auto probe = makeObject<Probe>();
    auto dependent = makeObject<Probe>();
    // Objects pass themselves to the handler as this FUnknown, so it is the pointer to compare the
    // recorded calls with.
    FUnknown* identity = static_cast<FObject*>(probe.get());

    probe->addDependent(dependent);
    probe->changed(1);
    probe->deferUpdate(3);
    probe->removeDependent(dependent);

    // An assertion that stops the test, because the lines below read four elements by index.
    ASSERT_EQ(handler->calls.size(), 4u);
    const auto& calls = handler->calls;
    EXPECT_EQ(calls[0].what, "add");
    EXPECT_EQ(calls[0].dependent, static_cast<IDependent*>(dependent.get()));
    EXPECT_EQ(calls[1].what, "trigger");
    EXPECT_EQ(calls[1].message, 1);
    EXPECT_EQ(calls[2].what, "defer");
    EXPECT_EQ(calls[2].message, 3);
    EXPECT_EQ(calls[3].what, "remove");
    for (const auto& call : calls)
        EXPECT_EQ(call.object, identity) << call.what;
    EXPECT_TRUE(probe->updateDoneMessages.empty()) << "calling updateDone is the handler's part";
}

TEST_F(FObjectWithUpdateHandler, DestroyedObjectCancelsItsDeferredChanges)
{
    auto* probe = new Probe;
    // Taken while the object lives, since the pointer cannot be converted once release has deleted
    // it. Afterwards it is compared and not followed.
    FUnknown* identity = static_cast<FObject*>(probe);
    probe->deferUpdate(1);
    probe->release();
    // The first call is the deferral; the second comes from the destruction, so that the handler
    // does not later deliver a change for a dead object.
    ASSERT_EQ(handler->calls.size(), 2u);
    EXPECT_EQ(handler->calls[1].what, "cancel");
    EXPECT_EQ(handler->calls[1].object, identity);
}

TEST(FObjectConcurrency, CountsFromManyThreadsEndInOneDeletion)
{
    // A plain int is enough: it changes in the one deletion and is read after the threads have
    // been joined.
    int destroyed = 0;
    auto* probe = new Probe(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([probe] {
            // Pairs in eight threads, 160000 in all. The test's own reference keeps the count at 1
            // or more, so none of these releases may delete.
            for (int i = 0; i < 20000; ++i) {
                probe->addRef();
                probe->release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // A lost increment or decrement would show here as another number, or as an early deletion.
    EXPECT_EQ(countOf(probe), 1u);
    EXPECT_EQ(destroyed, 0);

    // Many threads dropping their last references: exactly one deletes.
    for (int t = 0; t < 8; ++t)
        probe->addRef();
    // The joined threads are removed, so that the second join loop does not join them again.
    threads.clear();
    std::atomic<int> zeros = 0;
    for (int t = 0; t < 9; ++t)
        threads.emplace_back([probe, &zeros] {
            // The count is 9 here, one reference from the start and eight added, and nine threads
            // release one each. Whichever thread brings it to zero sees 0, so a second zero would
            // mean a second deletion.
            if (probe->release() == 0)
                ++zeros;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(zeros.load(), 1);
    EXPECT_EQ(destroyed, 1);
}
