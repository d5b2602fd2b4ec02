/*
 * Tests the path from a MetaClass record to a created object: constructing a record registers it
 * with the process-wide ClassFactory, lookups and creation go by name, class ID or ID text, and
 * destroying the record takes it out again. Records live on the test's stack or in a unique_ptr,
 * so leaving a test cleans the factory for the next one. The small classes at the top give the
 * factory something to create, and the helpers turn results into text that is easy to compare. The
 * unload test runs in a child process, since it ends the factory for good.
 */
#include "core/base/ClassFactory.h"
#include "core/base/IPersistentState.h"
#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "core/text/StringObject.h"

#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using TestSupport::countOf;

namespace {

// Creatable test classes; each test names its records after itself, so that tests never meet.
class Widget : public FObject {
    DECLARE_FOBJECT_CLASS(Widget, FObject, "Widget")
    static FUnknown* create() { return static_cast<FObject*>(new Widget); }
};

// A second class, so that a test can tell by the class of the created object which record was
// used.
class Gadget : public FObject {
    DECLARE_FOBJECT_CLASS(Gadget, FObject, "Gadget")
    static FUnknown* create() { return static_cast<FObject*>(new Gadget); }
};

ClassFactory& factory()
{
    ClassFactory* instance = ClassFactory::instance(true);
    EXPECT_NE(instance, nullptr);
    return *instance;
}

// The name of the class behind a created object, or "" for none.
std::string classOf(const IPtr<FUnknown>& object)
{
    // The pointer is borrowed and not released: the creation test still counts one reference after
    // calling this.
    FObject* created = FObject::fromUnknown(object.get());
    return created ? created->getClassName() : "";
}

// Several tests register this same ID, which works because their records are gone when they end.
// As text it is the four words in order, eight hexadecimal digits each:
// 0123ABCD4567EF0189ABCDEF02468ACE.
constexpr FUID kWidgetId { 0x0123ABCD, 0x4567EF01, 0x89ABCDEF, 0x02468ACE };

// A library object whose class name is the name of its record.
class Persistable : public FObject {
    DECLARE_FOBJECT_CLASS(Persistable, FObject, "Identity.FPersistable")
    static FUnknown* create() { return static_cast<FObject*>(new Persistable); }
};

// A component that is no library object: it names its class only through IPersistentState.
class ForeignComponent : public IPersistentState {
public:
    explicit ForeignComponent(const FUID& classId)
        : m_classId(classId)
    { }
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // Answers two IDs, and sets the result to null for others, so a caller never sees a stale
        // pointer.
        if (!iidEqual(iid, IPersistentState::iid) && !iidEqual(iid, FUnknown::iid)) {
            *object = nullptr;
            return kNoInterface;
        }
        // The caller owns this reference and must release it; the identity test checks that by
        // adding up the counts.
        addRef();
        *object = static_cast<IPersistentState*>(this);
        return kResultOk;
    }
    std::uint32_t addRef() override { return ++m_count; }
    // Reaching zero deletes nothing, because the tests keep these components on the stack.
    std::uint32_t release() override { return --m_count; }
    ResultCode getClassID(TUID& classId) override
    {
        // The bytes are copied even for an ID that is not valid; the result code alone tells the
        // caller whether to use them.
        std::copy(m_classId.bytes(), m_classId.bytes() + 16, classId);
        return m_classId.isValid() ? kResultOk : kResultFalse;
    }
    ResultCode saveState(IAttributes*) override { return kNotImplemented; }
    ResultCode loadState(IAttributes*) override { return kNotImplemented; }

    // Starts with the test's own reference, and is public so that the test can read it without a
    // query.
    std::uint32_t m_count = 1;

private:
    FUID m_classId;
};

// The identity getClassIdentity gives, or "(none)" when it answers false.
std::string identityOf(FUnknown* object, bool persistent)
{
    IPtr<StringObject> receiver = makeObject<StringObject>();
    // Text set beforehand shows whether a refused request left the receiver alone: the answer is
    // then "(none) (untouched)".
    receiver->setText("(untouched)");
    if (!factory().getClassIdentity(object, *receiver, persistent))
        return std::string("(none) ") + receiver->text8();
    return receiver->text8();
}

} // namespace

TEST(ClassFactory, IsTheProcessFactory)
{
    ClassFactory* instance = ClassFactory::instance(true);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ClassFactory::instance(false), instance);
    // isA is asked for the object's own class, while isTypeOf with true also accepts a base class.
    EXPECT_TRUE(instance->isA("ClassFactory"));
    EXPECT_TRUE(instance->isTypeOf("FObject", true));
}

TEST(ClassFactory, CreatesByNameAndByClassIdWithOneReferenceForTheCaller)
{
    MetaClass record("CreatesByName.Widget", &Widget::create, kWidgetId.bytes());
    // The factory hands back the address of the record itself, not of a copy, so a record has to
    // outlive the use of what a lookup returned.
    EXPECT_EQ(factory().findByName("CreatesByName.Widget"), &record);
    EXPECT_EQ(factory().findByClassId(kWidgetId), &record);

    IPtr<FUnknown> byName = factory().createByName("CreatesByName.Widget");
    EXPECT_EQ(classOf(byName), "Widget");
    // The created object's first reference passes to the IPtr; a count of 2 here would mean a
    // leak.
    EXPECT_EQ(countOf(byName), 1u);
    IPtr<FUnknown> byId = factory().createByClassId(kWidgetId);
    EXPECT_EQ(classOf(byId), "Widget");
    EXPECT_NE(byId, byName);
}

TEST(ClassFactory, UnknownClassesAndTextsThatAreNoIdCreateNothing)
{
    MetaClass record("Unknown.Widget", &Widget::create, kWidgetId.bytes());
    // A text of 32 hexadecimal digits can also stand for a class ID. The near misses differ from
    // the registered ID's text by one digit, so a parser that cut, padded or skipped digits would
    // wrongly find the record.
    const char* names[] = {
        nullptr, "",
        "unknown.widget", // names are case-sensitive
        "Unknown.Widge",
        "0123ABCD4567EF0189ABCDEF02468AC", // 31 digits
        "0123ABCD4567EF0189ABCDEF02468ACE0", // 33 digits
        "0123ABCD4567EF0189ABCDEF02468ACX", // not hexadecimal
        "00000000000000000000000000000000", // no valid ID
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", // an ID nobody registered
    };
    for (const char* name : names) {
        EXPECT_EQ(factory().createByName(name), nullptr) << (name ? name : "(null)");
        EXPECT_EQ(factory().findByName(name), nullptr) << (name ? name : "(null)");
    }
    EXPECT_EQ(factory().createByClassId(FUID(1, 2, 3, 4)), nullptr);
    EXPECT_EQ(factory().findByClassId(FUID()), nullptr);
}

TEST(ClassFactory, ClassRegisteredOnlyByIdIsCreatedByItsIdText)
{
    // With no name, the record can be reached through its ID alone. Both spellings of the digits
    // must work, although names are case-sensitive.
    MetaClass record(nullptr, &Gadget::create, kWidgetId.bytes());
    for (const char* name : { "0123ABCD4567EF0189ABCDEF02468ACE", "0123abcd4567ef0189abcdef02468ace" })
        EXPECT_EQ(classOf(factory().createByName(name)), "Gadget") << name;
    EXPECT_EQ(factory().findByClassId(kWidgetId), &record);
}

TEST(ClassFactory, AbstractClassIsFoundButNotCreated)
{
    MetaClass base("Abstract.Base", &Widget::create);
    // Without a create function, the parent is what gets this record registered. Lookups therefore
    // find it, while creation by name, by ID and by ID text all answer null.
    MetaClass abstract("Abstract.Container", nullptr, kWidgetId.bytes(), &base);
    EXPECT_EQ(factory().findByName("Abstract.Container"), &abstract);
    EXPECT_EQ(factory().createByName("Abstract.Container"), nullptr);
    EXPECT_EQ(factory().createByClassId(kWidgetId), nullptr);
    EXPECT_EQ(factory().createByName("0123ABCD4567EF0189ABCDEF02468ACE"), nullptr);
}

TEST(ClassFactory, RecordWithoutCreateFunctionOrParentIsNotRegistered)
{
    // Name and ID are not enough: a record with neither a create function nor a parent stays out
    // of the factory.
    MetaClass record("Unregistered.Record", nullptr, kWidgetId.bytes());
    EXPECT_EQ(factory().findByName("Unregistered.Record"), nullptr);
    EXPECT_EQ(factory().findByClassId(kWidgetId), nullptr);
}

TEST(ClassFactory, AliasCreatesTheSameClassAndBecomesItsPersistentName)
{
    MetaClass attributes("Alias.FAttributes", &Widget::create, kWidgetId.bytes());
    EXPECT_STREQ(attributes.getPersistentName(), "Alias.FAttributes");
    // Constructing the alias also changes the record it is made from: the persistent name of
    // attributes moves to the alias, while its own name stays.
    MetaClass alias(attributes, "Alias.Attributes");

    EXPECT_STREQ(attributes.getName(), "Alias.FAttributes");
    EXPECT_STREQ(attributes.getPersistentName(), "Alias.Attributes");
    EXPECT_STREQ(alias.getName(), "Alias.Attributes");
    EXPECT_STREQ(alias.getPersistentName(), "Alias.Attributes");
    // The alias carries over neither ID, parent nor version, so lookups by ID keep leading to the
    // first record.
    EXPECT_FALSE(alias.getClassId().isValid());
    EXPECT_EQ(alias.getParent(), nullptr);
    EXPECT_EQ(alias.getVersion(), 0);

    EXPECT_EQ(classOf(factory().createByName("Alias.FAttributes")), "Widget");
    EXPECT_EQ(classOf(factory().createByName("Alias.Attributes")), "Widget");
    EXPECT_EQ(factory().findByClassId(kWidgetId), &attributes) << "the alias adds no ID";
}

TEST(ClassFactory, ClassIdentityOfLibraryObjectsAndForeignComponents)
{
    MetaClass record("Identity.FPersistable", &Persistable::create, kWidgetId.bytes());
    MetaClass alias(record, "Identity.Persistable");
    IPtr<FUnknown> persistable = factory().createByName("Identity.Persistable");
    // The object was created through the alias, yet its plain identity is the name its class
    // declares. The persistent identity goes on from that name to the record, and from there to
    // the record's persistent name, which is the alias.
    EXPECT_EQ(identityOf(persistable.get(), false), "Identity.FPersistable");
    EXPECT_EQ(identityOf(persistable.get(), true), "Identity.Persistable");

    // A library object without a record and without IPersistentState has a name but no persistent one.
    IPtr<FUnknown> unrecorded = adopt<FUnknown>(static_cast<FObject*>(new Gadget));
    // The plain identity needs no record, since the object itself names its class. The persistent
    // one does, and its refusal leaves the receiver as it was.
    EXPECT_EQ(identityOf(unrecorded.get(), false), "Gadget");
    EXPECT_EQ(identityOf(unrecorded.get(), true), "(none) (untouched)");

    ForeignComponent known(kWidgetId);
    // A foreign component is identified by its ID as text, even where a record with a name exists
    // for that ID.
    EXPECT_EQ(identityOf(&known, false), "0123ABCD4567EF0189ABCDEF02468ACE");
    EXPECT_EQ(identityOf(&known, true), "0123ABCD4567EF0189ABCDEF02468ACE");
    ForeignComponent unknown(FUID { 0x0BADF00D, 1, 2, 3 });
    // Each word is padded to eight digits, so 1 becomes 00000001. The plain identity is given
    // although no record has this ID.
    EXPECT_EQ(identityOf(&unknown, false), "0BADF00D000000010000000200000003");
    EXPECT_EQ(identityOf(&unknown, true), "(none) (untouched)") << "a persistent identity must be creatable here";
    ForeignComponent nameless(FUID {});
    // getClassID answers kResultFalse here, so there is no identity even when a persistent one is
    // not asked for.
    EXPECT_EQ(identityOf(&nameless, false), "(none) (untouched)");
    // Each of the three starts at 1, so 3 means that identityOf left no reference behind on any of
    // them.
    EXPECT_EQ(known.m_count + unknown.m_count + nameless.m_count, 3u) << "every queried reference is given back";

    EXPECT_EQ(identityOf(nullptr, false), "(none) (untouched)");
}

TEST(ClassFactory, SameNameTwiceFindsTheFirstAndUnregisteringRemovesTheGivenRecord)
{
    // Both orders are tried, because taking out the first record must uncover the second, while
    // taking out the second must leave the first in place.
    for (bool unregisterFirst : { true, false }) {
        auto first = std::make_unique<MetaClass>("Twice.Widget", &Widget::create, kWidgetId.bytes());
        // Same name and ID as the first, but another create function, so "Gadget" or "Widget"
        // shows which record answered.
        auto second = std::make_unique<MetaClass>("Twice.Widget", &Gadget::create, kWidgetId.bytes());
        EXPECT_EQ(factory().findByName("Twice.Widget"), first.get());
        EXPECT_EQ(factory().findByClassId(kWidgetId), first.get());
        EXPECT_EQ(classOf(factory().createByName("Twice.Widget")), "Widget");

        const MetaClass* remaining = unregisterFirst ? second.get() : first.get();
        // Removal goes by the record's address. Going by name or ID would hit the first record in
        // both rounds.
        factory().unregisterClass(unregisterFirst ? first.get() : second.get());
        EXPECT_EQ(factory().findByName("Twice.Widget"), remaining) << unregisterFirst;
        EXPECT_EQ(factory().findByClassId(kWidgetId), remaining) << unregisterFirst;
        EXPECT_EQ(classOf(factory().createByName("Twice.Widget")), unregisterFirst ? "Gadget" : "Widget");
        // Destroying the record taken out already takes nothing else out.
        (unregisterFirst ? first : second).reset();
        // The destructor unregisters too; if it matched by name, it would now remove the remaining
        // record.
        EXPECT_EQ(factory().findByName("Twice.Widget"), remaining) << unregisterFirst;
    }
}

TEST(ClassFactory, DestroyedRecordLeavesTheFactory)
{
    {
        // The inner scope ends the record's life before the checks below, without an explicit
        // unregisterClass.
        MetaClass record("Destroyed.Widget", &Widget::create, kWidgetId.bytes());
        ASSERT_EQ(factory().findByName("Destroyed.Widget"), &record);
    }
    EXPECT_EQ(factory().findByName("Destroyed.Widget"), nullptr);
    EXPECT_EQ(factory().findByClassId(kWidgetId), nullptr);
}

TEST(MetaClass, IsDerivedFromWalksTheParentChain)
{
    MetaClass object("Chain.CmObject", &Widget::create);
    MetaClass container("Chain.CmContainer", nullptr, nullptr, &object);
    // Builds the chain array, container, object; the last argument is the version. The container
    // in the middle cannot be created, which must not break the walk.
    MetaClass array("Chain.CmArray", &Widget::create, nullptr, &container, 1);
    EXPECT_EQ(array.getParent(), &container);
    EXPECT_EQ(array.getVersion(), 1);
    // A record counts as derived from itself. Names must match in full and in case, and "Widget",
    // the class the create function makes, is no part of the chain of records.
    const struct {
        const char* name;
        bool derived;
    } cases[] = {
        { "Chain.CmArray", true },
        { "Chain.CmContainer", true },
        { "Chain.CmObject", true },
        { "Chain.cmobject", false },
        { "Chain.CmObj", false },
        { "Widget", false },
        { nullptr, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(array.isDerivedFrom(c.name), c.derived) << (c.name ? c.name : "(null)");
    // The walk goes towards the parents only, so a base is not derived from its child.
    EXPECT_FALSE(object.isDerivedFrom("Chain.CmArray"));
}

namespace {

// Runs in a forked child: after the unload there is no factory, and new records go nowhere.
[[noreturn]] void registerAfterUnload()
{
    // Makes the factory first, so that the unload has one to end and the later requests cannot
    // count as first ones.
    static_cast<void>(ClassFactory::instance(true));
    unloadSingletons();
    // Construction has to cope with the missing factory. std::exit does not unwind the stack, so
    // this record's destructor does not run in the child.
    MetaClass late("Late.Widget", &Widget::create);
    const bool nowhere = !ClassFactory::instance(false) && !ClassFactory::instance(true);
    std::exit(nowhere ? 0 : 1);
}

} // namespace

TEST(ClassFactoryDeathTest, AfterUnloadThereIsNoFactoryAndRecordsAreNotRegistered)
{
    EXPECT_EXIT(registerAfterUnload(), testing::ExitedWithCode(0), "");
}

TEST(ClassFactoryConcurrency, LookupsAndCreationWhileRecordsComeAndGo)
{
    // Stays registered throughout, so the readers can always create from it while the other record
    // changes around them.
    MetaClass stable("Concurrent.Stable", &Widget::create, kWidgetId.bytes());
    std::atomic<bool> stop = false;
    std::atomic<int> created = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                // Counts complete creations, which shows the main loop that the readers really ran
                // beside it.
                if (classOf(factory().createByName("Concurrent.Stable")) == "Widget")
                    ++created;
                // The result is dropped: the record may be destroyed at any moment, so another
                // thread must not look into it.
                static_cast<void>(factory().findByName("Concurrent.Coming"));
                static_cast<void>(factory().createByName("0123ABCD4567EF0189ABCDEF02468ACE"));
            }
        });
    // Records come and go until the readers have surely worked alongside (with a bound, should they not).
    for (int i = 0; i < 2000 || (created.load() < 300 && i < 2000000); ++i) {
        // The round number in the last word gives each record its own ID. The loop runs at least
        // 2000 rounds, then goes on until 300 creations are counted, and gives up at 2000000.
        MetaClass coming("Concurrent.Coming", &Gadget::create, FUID(7, 7, 7, static_cast<std::uint32_t>(i)).bytes());
        // This thread alone registers the name, so the lookup must find exactly this round's
        // record, whatever the readers do.
        EXPECT_EQ(factory().findByName("Concurrent.Coming"), &coming);
    }
    // Must come before the joins, because the readers loop until they see it.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_GE(created.load(), 300);
    EXPECT_EQ(factory().findByName("Concurrent.Coming"), nullptr);
    EXPECT_EQ(factory().findByName("Concurrent.Stable"), &stable);
}
