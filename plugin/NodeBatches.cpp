/*
 * Opens and closes batches on one copied node list, so a node that connects during a tick waits
 * for the next; without a manager the list is empty.
 */
#include "plugin/NodeBatches.h"

#include "remote/node/NodeManager.h"

namespace RemoteVUX {

void NodeBatches::openBatches()
{
    Remote::NodeManager* manager = Remote::NodeManager::current();
    m_snapshot = manager ? manager->getNodes() : std::vector<IPtr<Remote::Node>>();
    for (const IPtr<Remote::Node>& node : m_snapshot)
        node->collectCalls(true);
}

void NodeBatches::closeBatches()
{
    for (const IPtr<Remote::Node>& node : m_snapshot)
        node->collectCalls(false);
}

void NodeBatches::unlockNodes()
{
    // Popping one by one fixes the release order, which clear() does not promise.
    while (!m_snapshot.empty())
        m_snapshot.pop_back();
}

} // namespace RemoteVUX
