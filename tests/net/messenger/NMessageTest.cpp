/*
 * Checks that a message stores its own clone of the object handed to it, and that cloning the
 * message passes on that stored object without copying it again.
 */
#include "net/messenger/NMessage.h"

#include "objects/CmString.h"

#include <gtest/gtest.h>

namespace {

TEST(NMessage, KeepsACloneOfItsObjectAndSharesItWithItsClones)
{
    auto original = makeObject<CmString>("attached");
    NMessage message("Carry", original.get());
    message.setInt("n", 3);
    ASSERT_NE(message.getAttached(), nullptr);
    EXPECT_NE(message.getAttached(), original.get()) << "a clone, not the caller's object";
    // A different address with equal content shows that the object was really cloned.
    EXPECT_TRUE(message.getAttached()->isEqual(original.get()));

    const IPtr<CmObject> copy = message.clone();
    const auto* cloned = dynamic_cast<const NMessage*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getAttached(), message.getAttached());
    EXPECT_TRUE(cloned->isMessageID("Carry"));
    EXPECT_EQ(cloned->getInt("n"), 3);
    EXPECT_TRUE(cloned->isTypeOf("FMessage", true));
    EXPECT_EQ(NMessage("Bare", nullptr).getAttached(), nullptr);
}

} // namespace
