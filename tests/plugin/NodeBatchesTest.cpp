/*
 * Runs the four steps of a tick, lock, open, close and unlock, against the node manager and reads
 * the result from a journal written by the nodes. The first tick has two nodes, one of which is
 * removed halfway; the second runs after the manager was terminated.
 */
#include "plugin/NodeBatches.h"

#include "remote/node/NodeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace RemoteVUX;

// A node that writes down its batches into the shared journal.
class JournalNode : public Remote::Node {
public:
    JournalNode(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name))
        , m_journal(journal)
    { }
    void collectCalls(bool begin) override { m_journal.push_back((begin ? "open " : "close ") + m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

TEST(NodeBatchesTest, ATickBatchesEveryConnectedNodeAndHoldsThemUntilItEnds)
{
    // This setting is static, so the end of the test resets it to null.
    Remote::NodeManager::setBindingClassName("NoBindingOfThisName"); // no server for this test
    Remote::NodeManager* manager = Remote::NodeManager::instance();
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> journal;
    auto first = makeObject<JournalNode>("first", journal);
    first->setNodeID(FUID(0xBA, 0, 0, 1));
    auto second = makeObject<JournalNode>("second", journal);
    second->setNodeID(FUID(0xBA, 0, 0, 2));
    ASSERT_TRUE(manager->addNode(first.get()));
    ASSERT_TRUE(manager->addNode(second.get()));

    NodeBatches batches;
    batches.lockNodes();
    batches.openBatches();
    // A node that goes during the tick is still held by it.
    ASSERT_TRUE(manager->removeNode(second.get()));
    // Once second is cleared, watched is the test's only reference to the node, beside what the
    // tick holds.
    IPtr<Remote::Node> watched = second;
    second = nullptr;
    // addRef returns the raised count, so subtracting one gives the count before the probe. With
    // watched and the tick as holders it returns 3 and 2 is kept; the release below undoes the
    // probe.
    const std::uint32_t heldByTheTick = watched->addRef() - 1;
    watched->release();
    batches.closeBatches();
    batches.unlockNodes();
    // The removed node still gets its close, so no batch stays open.
    EXPECT_EQ(journal, std::vector<std::string>({ "open first", "open second", "close first", "close second" }));
    EXPECT_EQ(watched->addRef() - 1, heldByTheTick - 1) << "the tick let go of its snapshot";
    watched->release();

    // No manager: a tick opens nothing.
    Remote::NodeManager::terminate();
    // The same batches object is used again, so an entry here would also reveal nodes kept from
    // the earlier tick.
    journal.clear();
    batches.lockNodes();
    batches.openBatches();
    batches.closeBatches();
    batches.unlockNodes();
    EXPECT_TRUE(journal.empty());
    Remote::NodeManager::setBindingClassName(nullptr);
}

} // namespace
