#include "remote/node/Node.h"

#include "core/base/Singleton.h"

#include <mutex>

namespace {
// The installed directory; a lookup holds the lock, so an uninstall waits for lookups under way.
struct DirectorySlot {
    std::mutex lock;
    Remote::INodeDirectory* directory = nullptr;
};
std::atomic<DirectorySlot*> s_directorySlot;
} // namespace

void Remote::installNodeDirectory(INodeDirectory* directory)
{
    if (DirectorySlot* slot = processObject(s_directorySlot)) {
        std::lock_guard locked(slot->lock);
        slot->directory = directory;
    }
}

void Remote::uninstallNodeDirectory(INodeDirectory* directory)
{
    if (DirectorySlot* slot = processObject(s_directorySlot)) {
        std::lock_guard locked(slot->lock);
        if (slot->directory == directory)
            slot->directory = nullptr;
    }
}

IPtr<Remote::Node> Remote::findConnectedNode(const FUID& nodeID)
{
    DirectorySlot* slot = processObject(s_directorySlot);
    if (!slot)
        return {};
    std::lock_guard locked(slot->lock);
    return slot->directory ? slot->directory->findNode(nodeID) : IPtr<Node>();
}
