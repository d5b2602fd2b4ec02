/*
 * Creates objects by class id through the local IHostClasses implementation and checks its answers
 * for known, unknown and invalid requests. A test class is registered through a MetaClass record,
 * which the class factory then finds by id.
 */
#include "files/environment/LocalHostClasses.h"

#include "core/base/ClassFactory.h"
#include "core/base/FObject.h"
#include "core/base/MetaClass.h"

#include <gtest/gtest.h>

namespace {

class Made : public FObject {
    DECLARE_FOBJECT_CLASS(Made, FObject, "LocalHostClassesTestMade")
};

constexpr FUID kMadeClassId { 0x1A2B3C4D, 0x11112222, 0x33334444, 0x55556666 };
constexpr FUID kUnknownClassId { 0x0F0E0D0C, 0x0B0A0908, 0x07060504, 0x03020100 };

// Returns a new object whose first reference belongs to the caller.
FUnknown* makeMade()
{
    return new Made;
}

} // namespace

TEST(LocalHostClasses, CreatesRegisteredClassesAndAnswersNullForUnknownIds)
{
    // Constructing the record registers the class, so it must come before createInstance.
    const MetaClass record(nullptr, &makeMade, kMadeClassId.bytes());
    IPtr<IHostClasses> classes = LocalHostClasses::create();
    ASSERT_TRUE(classes);

    // A non-null marker that is never dereferenced; it shows that a failed creation writes null to
    // the output.
    FUnknown* made = reinterpret_cast<FUnknown*>(0x1);
    EXPECT_EQ(classes->createInstance(kUnknownClassId.bytes(), &made), kResultFalse);
    EXPECT_EQ(made, nullptr);

    EXPECT_EQ(classes->createInstance(kMadeClassId.bytes(), &made), kResultOk);
    // Takes over the reference createInstance handed out without adding another.
    IPtr<FUnknown> owned = adopt(made);
    EXPECT_NE(castObject<Made>(owned.get()), nullptr);

    // The id is known here, so the refusal is due to the null output pointer.
    EXPECT_EQ(classes->createInstance(kMadeClassId.bytes(), nullptr), kInvalidArgument);
}

TEST(LocalHostClasses, AnswersItsHostClassesSideAndItsObject)
{
    IPtr<IHostClasses> classes = LocalHostClasses::create();
    IPtr<IHostClasses> asked = queryAs<IHostClasses>(classes.get());
    EXPECT_EQ(asked.get(), classes.get());
    auto* object = castObject<LocalHostClasses>(classes.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("FObject"));
}
