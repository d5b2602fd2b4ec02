// The node table as the setup view's data source, and whose row a node that goes may remove.
#include "plugin/login/VUXNodeContainer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using RemoteVUX::VUXNodeContainer;

class VUXNodeContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(VUXNodeContainer::instance(), nullptr);
        VUXNodeContainer::instance()->clear();
    }
    void TearDown() override { VUXNodeContainer::instance()->clear(); }
};

TEST_F(VUXNodeContainerTest, ANodeThatGoesRemovesOnlyTheRowItEntered)
{
    VUXNodeContainer& table = *VUXNodeContainer::instance();
    const FUID id { 0x11111111, 0x22222222, 0x33333333, 0x44444444 };
    int olderConnection = 0;
    int newerConnection = 0;

    // The newer connection of the same node is heard of before the older one goes.
    table.setNode(id, "older", &olderConnection);
    table.setNode(id, "newer", &newerConnection);
    EXPECT_FALSE(table.removeNode(id, &olderConnection)) << "the row is the newer connection's";
    ASSERT_EQ(table.count(), 1u);
    EXPECT_EQ(table.nameOf(id), "newer");

    // The older one goes first: its own row goes, and the newer one enters again.
    EXPECT_TRUE(table.removeNode(id, &newerConnection));
    EXPECT_EQ(table.count(), 0u);
    table.setNode(id, "again", &olderConnection);
    EXPECT_TRUE(table.removeNode(id)) << "without an entering object any row of the ID goes";
    EXPECT_FALSE(table.removeNode(id));
}

TEST_F(VUXNodeContainerTest, CellsByRowAndColumn)
{
    VUXNodeContainer& table = *VUXNodeContainer::instance();
    table.setNode(FUID(0xF0000000, 0, 0, 1), "Tablet \xC3\xA9");
    table.setNode(FUID(0x10000000, 0, 0, 1), "Phone");

    struct Case {
        std::int32_t row;
        const char* column;
        ResultCode result;
        std::u16string text;
    };
    const Case cases[] = {
        { 0, "name", kResultOk, u"Phone" },
        { 1, "name", kResultOk, u"Tablet \u00E9" },
        { 2, "name", kResultFalse, u"" },
        { -1, "name", kResultFalse, u"" },
        { 0, "Name", kResultFalse, u"" },
        { 0, "connected", kResultFalse, u"" },
        { 0, nullptr, kResultFalse, u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + (c.column ? c.column : "null"));
        const char16_t* text = nullptr;
        EXPECT_EQ(table.getCellText(c.row, c.column, &text), c.result);
        EXPECT_EQ(text ? std::u16string(text) : std::u16string(), c.text);
    }
    EXPECT_EQ(table.getCellText(1, "name", nullptr), kResultOk);

    // No node manager knows these nodes and none logged in: every row shows 0; a row past the end
    // too. Another column, or no place for the flag, is refused.
    for (const std::int32_t row : { 0, 1, 5 }) {
        std::uint8_t flag = 7;
        EXPECT_EQ(table.getCellFlag(row, "connected", &flag), kResultOk);
        EXPECT_EQ(flag, 0);
    }
    std::uint8_t flag = 7;
    EXPECT_EQ(table.getCellFlag(0, "name", &flag), kResultFalse);
    EXPECT_EQ(table.getCellFlag(0, "connected", nullptr), kResultFalse);
    EXPECT_EQ(table.hostOperation2(), kResultFalse);
    EXPECT_EQ(table.hostOperation4(), kResultFalse);

    // Asked by the data source's ID, the table answers itself.
    void* source = nullptr;
    ASSERT_EQ(table.queryInterface(IMatrixDef::iid.bytes(), &source), kResultOk);
    EXPECT_EQ(static_cast<IMatrixDef*>(source), static_cast<IMatrixDef*>(&table));
    static_cast<IMatrixDef*>(source)->release();
}

} // namespace
