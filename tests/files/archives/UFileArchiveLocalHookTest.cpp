/*
 * Checks the hook that stands between one archive member and the progress of a whole operation.
 * Positions pass through with a starting offset added, while text and range calls stop at the
 * local hook. Cancel flag, scale and activity are shared with the target, so a change on either
 * side shows on the other.
 */
#include "files/archives/UFileArchiveLocalHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps what reaches it; answers its last position and a scale of 10.
class TargetHook : public ProgressHook {
public:
    void setText(const char16_t*) override { calls.push_back("text"); }
    void setMinimum(double) override { calls.push_back("minimum"); }
    void setMaximum(double) override { calls.push_back("maximum"); }
    void setPosition(double value) override { position = value; }
    [[nodiscard]] double getPosition() const override { return position; }
    void advance(double count) override { position += count; }
    [[nodiscard]] std::int32_t getScale() const override { return 10; }

    std::vector<std::string> calls;
    double position = 0;
};

} // namespace

TEST(UFileArchiveLocalHook, TurnsMemberPositionsIntoPositionsOfTheWholeOperation)
{
    auto target = makeObject<TargetHook>();
    target->setPosition(500);
    // The offset is the target's position at this moment, 500, so local position 30 shows as 530
    // outside and still reads back as 30.
    UFileArchiveLocalHook local(*target, target->getPosition());

    local.setText(u"member");
    local.setMinimum(0);
    local.setMaximum(99);
    EXPECT_TRUE(target->calls.empty()) << "a member does not change the operation's text or range";

    local.setPosition(30);
    EXPECT_EQ(target->position, 530);
    EXPECT_EQ(local.getPosition(), 30);
    local.advance(5);
    EXPECT_EQ(target->position, 535);
    EXPECT_EQ(local.getScale(), 10);

    ProgressHook::CancelFlag flag { 0 };
    local.setCancelFlag(&flag);
    EXPECT_EQ(target->getCancelFlag(), &flag);
    EXPECT_FALSE(local.isCanceled());
    target->cancel();
    EXPECT_TRUE(local.isCanceled());

    local.begin();
    EXPECT_TRUE(target->isActive());
    EXPECT_TRUE(local.isActive());
    local.end();
    EXPECT_FALSE(target->isActive());
    // The flag is declared last and dies first, so the target has to drop its address here.
    target->setCancelFlag(nullptr);
}
