/*
 * Exercises component descriptions of two kinds: the one whose create function receives the
 * description, and the compiled-in one whose create function receives a user data pointer. The
 * create functions hand out Instance objects that keep a shared count of the living, so a test can
 * let its IPtr holders leave an inner scope and then expect a count of zero. Reference counts are
 * read through referencesOf, which shows that a caller ends up as the one owner of what was
 * created. The remaining tests cover names, ordering, registration numbers and cloning.
 */
#include "services/components/FComponentDescription.h"
#include "services/components/FCompiledInComponentDescription.h"

#include "objects/CmDelegatingUnknown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr FUID kClassId { 0x0C0FFEE0, 0x11112222, 0x33334444, 0x55556666 };

// Counts the instances alive, so that every reference handed out is seen to be given back.
class Instance : public FObject {
    DECLARE_FOBJECT_CLASS(Instance, FObject, "DescriptionTestInstance")

    explicit Instance(FUnknown* context = nullptr)
        : context(context)
    {
        ++living;
    }
    ~Instance() override { --living; }

    // A bare pointer that holds no reference, so it serves only for comparing while the context
    // object lives.
    FUnknown* context;
    // Shared by the tests of the process: an instance leaked in one test makes the checks for zero
    // in later tests fail as well.
    static inline int living = 0;
};

FUnknown* makeInstance(FUnknown* context, FComponentDescription*)
{
    return static_cast<FObject*>(new Instance(context));
}

FUnknown* makeNothing(FUnknown*, FComponentDescription*)
{
    return nullptr;
}

// The compiled-in form: the user data counts the calls.
FUnknown* makeCompiledIn(void* userData, FUnknown* context)
{
    // The user data must point to an int that outlives the description and its clones, because a
    // clone counts through the same pointer.
    ++*static_cast<int*>(userData);
    return static_cast<FObject*>(new Instance(context));
}

// Reads the count without changing it: for a single owner it goes from 1 to 2 and release answers
// 1. The object must be alive and not null.
std::uint32_t referencesOf(FUnknown* object)
{
    object->addRef();
    return object->release();
}

TEST(FComponentDescription, KeepsTheNameInBothWidthsAndTheGivenFields)
{
    auto description = makeObject<FComponentDescription>("Category", "Zlib Compressor", 7, &makeInstance, kClassId);
    EXPECT_EQ(std::u16string(description->getName()), u"Zlib Compressor");
    EXPECT_STREQ(description->getName8(), "Zlib Compressor");
    EXPECT_STREQ(description->getCategory(), "Category");
    EXPECT_EQ(description->getCardinality(), 7);
    EXPECT_EQ(description->getClassID(), kClassId);
    EXPECT_EQ(description->getClassFlags(), 0u);
    EXPECT_STREQ(description->getSubCategories(), "");
    EXPECT_EQ(std::u16string(description->getVersion()), u"");
    EXPECT_TRUE(description->isAvailable());
    // Peeking must not assign a number, unlike getRegistrationNumber, so a description that was
    // never asked still answers the constant.
    EXPECT_EQ(description->peekRegistrationNumber(), FComponentDescription::kNoRegistrationNumber);

    description->setName("Renamed");
    EXPECT_EQ(std::u16string(description->getName()), u"Renamed");
    // Either setter renews the name in both widths; the narrow one was read back wide above, and
    // this wide one is read back narrow.
    description->setName(u"Wide \u00e9");
    EXPECT_STREQ(description->getName8(), "Wide \x8e") << "the system code page's e acute";
    EXPECT_TRUE(description->isTypeOf("CmObject") && description->isTypeOf("FObject"));
}

TEST(FComponentDescription, OrdersByCategoryThenNameCaseSensitively)
{
    struct Case {
        const char* category;
        const char* name;
        std::int32_t expected; // against ("B", "b")
    };
    // The category decides before the name: "A"/"z" comes before "B"/"b" although z is after b.
    // Names count only within the same category.
    const Case cases[] = {
        { "A", "z", -1 }, { "C", "a", 1 }, { "B", "a", -1 }, { "B", "c", 1 }, { "B", "b", 0 },
        { "B", "B", -1 }, // upper case sorts first
    };
    auto other = makeObject<FComponentDescription>("B", "b", 1, &makeInstance, kClassId);
    for (const Case& test : cases) {
        auto description = makeObject<FComponentDescription>(test.category, test.name, 1, &makeInstance, kClassId);
        EXPECT_EQ(description->compare(other), test.expected) << test.category << "/" << test.name;
    }
}

TEST(FComponentDescription, RegistrationNumbersAreTakenOnceAndCountUp)
{
    auto first = makeObject<FComponentDescription>("C", "first", 1, &makeInstance, kClassId);
    auto second = makeObject<FComponentDescription>("C", "second", 1, &makeInstance, kClassId);
    // Numbers are given on first asking and not on construction, so the order of these two calls
    // is what makes the second number the larger one.
    const std::uint32_t firstNumber = first->getRegistrationNumber();
    const std::uint32_t secondNumber = second->getRegistrationNumber();
    // Only a lower bound can be expected, since other tests in the process may have taken numbers
    // before.
    EXPECT_GE(firstNumber, 1u);
    EXPECT_GT(secondNumber, firstNumber);
    EXPECT_EQ(first->getRegistrationNumber(), firstNumber);
    EXPECT_EQ(first->peekRegistrationNumber(), firstNumber);
}

TEST(FComponentDescription, CloneCopiesFieldsFlagAndNumber)
{
    auto description = makeObject<FComponentDescription>("Category", "Name", 3, &makeInstance, kClassId);
    description->setSubFolder(u"Sub/Folder");
    description->setAvailable(false);
    // The original gets its number before it is cloned; the clone must then answer this number
    // instead of drawing a new one.
    const std::uint32_t number = description->getRegistrationNumber();

    const IPtr<CmObject> copy = description->clone();
    auto* cloned = castObject<FComponentDescription>(copy);
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, description.get());
    EXPECT_EQ(cloned->compare(description), 0);
    EXPECT_EQ(cloned->getClassID(), kClassId);
    EXPECT_EQ(cloned->getCardinality(), 3);
    EXPECT_EQ(std::u16string(cloned->getSubFolder()), u"Sub/Folder");
    EXPECT_FALSE(cloned->isAvailable());
    EXPECT_EQ(cloned->getRegistrationNumber(), number);
    // The instance is dropped at the end of this statement, which the next test needs when it
    // expects no living instances.
    EXPECT_TRUE(cloned->createInstance(nullptr)) << "the create function came along";
}

TEST(FComponentDescription, CreatingCallsTheFunctionWithTheContextAndMarksTheClassAvailable)
{
    auto description = makeObject<FComponentDescription>("Category", "Name", 1, &makeInstance, kClassId);
    // Cleared first, so that a true flag afterwards can only come from the successful creation.
    description->setAvailable(false);
    // Declared outside the inner scope because the instances keep its bare address.
    FObject context;
    {
        const IPtr<FUnknown> made = description->createInstance(&context);
        ASSERT_NE(castObject<Instance>(made), nullptr);
        EXPECT_EQ(castObject<Instance>(made)->context, static_cast<FUnknown*>(&context));
        EXPECT_EQ(referencesOf(made), 1u);
        EXPECT_TRUE(description->isAvailable());

        const IPtr<FUnknown> plain = description->createUnknown(true);
        ASSERT_NE(castObject<Instance>(plain), nullptr);
        EXPECT_EQ(castObject<Instance>(plain)->context, nullptr) << "createUnknown passes no context";
    }
    // Both holders are gone here, so any other count would mean that a creation kept a reference
    // too many.
    EXPECT_EQ(Instance::living, 0);

    auto failing = makeObject<FComponentDescription>("Category", "Name", 1, &makeNothing, kClassId);
    failing->setAvailable(false);
    EXPECT_FALSE(failing->createInstance(&context));
    EXPECT_FALSE(failing->isAvailable()) << "a failed creation changes nothing";
    // A description may lack a create function; creating then answers an empty pointer.
    auto withoutFunction = makeObject<FComponentDescription>("Category", "Name", 1, nullptr, kClassId);
    EXPECT_FALSE(withoutFunction->createInstance(nullptr));
}

TEST(FComponentDescription, BuiltInClassesNameTheMakerAndThePlugInBundle)
{
    auto description = makeObject<FComponentDescription>("Category", "Name", 1, &makeInstance, kClassId);
    EXPECT_EQ(std::u16string(description->getVendor()), u"Tressvale");
    EXPECT_FALSE(std::u16string(description->getUrl()).empty());
    EXPECT_FALSE(std::u16string(description->getEmail()).empty());
    const IPtr<FNPath> first = description->getModulePath();
    const IPtr<FNPath> second = description->getModulePath();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get()) << "each caller gets a path of its own";
    EXPECT_TRUE(first->isFile());
    EXPECT_EQ(description->getModuleName().compare(first->getName()), 0);
}

TEST(FCompiledInComponentDescription, WrappedInstancesCarryExactlyOneReference)
{
    // Declared before the description, so that the address given as user data stays valid until
    // the description and its clone are gone.
    int calls = 0;
    auto description = makeObject<FCompiledInComponentDescription>("Network Find Service", "Bonjour Find Service",
        FComponentDescription::kManyInstances, kClassId, &makeCompiledIn, &calls);
    EXPECT_TRUE(description->isTypeOf("FComponentDescription") && description->isTypeOf("CmObject"));
    description->setAvailable(false);
    {
        const IPtr<FUnknown> wrapped = description->createUnknown(true);
        // The static_cast turns the holder into the raw pointer that dynamic_cast needs; the cast
        // succeeds only for a wrapper object, which is how wrapped and plain results are told
        // apart.
        auto* holder = dynamic_cast<CmDelegatingUnknown*>(static_cast<FUnknown*>(wrapped));
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(referencesOf(wrapped), 1u);
        EXPECT_EQ(referencesOf(holder->getInstance()), 1u) << "the creation reference was given back";
        EXPECT_FALSE(description->isAvailable()) << "compiled-in creation leaves the flag alone";

        // Declared before withContext and therefore destroyed after the instance that points to
        // it.
        FObject context;
        const IPtr<FUnknown> withContext = description->createInstance(&context);
        auto* instanceHolder = dynamic_cast<CmDelegatingUnknown*>(static_cast<FUnknown*>(withContext));
        ASSERT_NE(instanceHolder, nullptr);
        EXPECT_EQ(castObject<Instance>(instanceHolder->getInstance())->context, static_cast<FUnknown*>(&context));

        const IPtr<FUnknown> plain = description->createUnknown(false);
        ASSERT_NE(castObject<Instance>(plain), nullptr);
        EXPECT_EQ(dynamic_cast<CmDelegatingUnknown*>(static_cast<FUnknown*>(plain)), nullptr);
        EXPECT_EQ(referencesOf(plain), 1u);
    }
    // One call each for the wrapped instance, the one with a context and the plain one.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Instance::living, 0);

    const IPtr<CmObject> copy = description->clone();
    auto* cloned = castObject<FCompiledInComponentDescription>(copy);
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->createUnknown(false));
    EXPECT_EQ(calls, 4) << "the clone has the same function and user data";
}

} // namespace
