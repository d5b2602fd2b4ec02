/*
 * Checks that Core::Reference deletes its object once, when the last reference is given back,
 * through plain calls and through IPtr.
 */
#include "core/base/Reference.h"
#include "core/base/IPtr.h"

#include <gtest/gtest.h>

namespace {

class IProbe : public Core::IReference {
public:
    virtual int answer() = 0;
};

// Counts its destructions; its destructor takes and gives back a reference, as cleanup code may.
class Probe final : public Core::Reference<IProbe> {
public:
    explicit Probe(int& destroyed)
        : m_destroyed(destroyed)
    { }
    ~Probe() override
    {
        // The count is already at zero here, so this pair raises it and brings it back to zero.
        // That second zero must not start another delete.
        addRef();
        release();
        ++m_destroyed;
    }
    int answer() override { return 42; }

private:
    int& m_destroyed;
};

} // namespace

TEST(Reference, LastReleaseDeletesOnce)
{
    int destroyed = 0;
    IProbe* probe = new Probe(destroyed);
    // A new object starts with one reference, its creator's, so the first addRef returns 2.
    EXPECT_EQ(probe->addRef(), 2u);
    EXPECT_EQ(probe->release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(Reference, IPtrHoldsAService)
{
    int destroyed = 0;
    {
        IPtr<IProbe> held = makeObject<Probe>(destroyed);
        IPtr<IProbe> copy = held;
        EXPECT_EQ(copy->answer(), 42);
        // Clearing held leaves the reference of copy, so the object lives until the block ends.
        held = nullptr;
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}
