/*
 * Keeps a process-wide list of pairs, a node and the login object that admitted it, behind one
 * mutex. Entries are entered and withdrawn by login object but counted and forgotten by node, so a
 * node held by two objects stays admitted until both entries are gone. When the table cannot be
 * had, queries answer 0, false or an empty ID and changes do nothing.
 */
#include "plugin/login/AuthenticatedNodes.h"

#include "core/base/Singleton.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace RemoteVUX::AuthenticatedNodes {

namespace {

struct Admission {
    FUID nodeID;
    const void* loginObject = nullptr;
};

struct Table {
    std::mutex lock;
    std::vector<Admission> admissions;
};

std::atomic<Table*> s_table = nullptr;

Table* table()
{
    return processObject(s_table);
}

} // namespace

void admit(const FUID& nodeID, const void* loginObject)
{
    Table* nodes = table();
    if (!nodes || !loginObject)
        return;
    std::lock_guard locked(nodes->lock);
    auto own = std::find_if(nodes->admissions.begin(), nodes->admissions.end(),
        [&](const Admission& admission) { return admission.loginObject == loginObject; });
    // Overwriting in place keeps one entry per login object: an object that admits X and then Y
    // leaves only its entry for Y, and the count for X drops by one.
    if (own != nodes->admissions.end())
        own->nodeID = nodeID;
    else
        nodes->admissions.push_back({ nodeID, loginObject });
}

FUID withdrawAdmission(const void* loginObject)
{
    Table* nodes = table();
    if (!nodes || !loginObject)
        return {};
    std::lock_guard locked(nodes->lock);
    auto own = std::find_if(nodes->admissions.begin(), nodes->admissions.end(),
        [&](const Admission& admission) { return admission.loginObject == loginObject; });
    if (own == nodes->admissions.end())
        return {};
    // Copied first, because erase invalidates the iterator.
    const FUID nodeID = own->nodeID;
    nodes->admissions.erase(own);
    return nodeID;
}

void forgetNode(const FUID& nodeID)
{
    if (Table* nodes = table()) {
        std::lock_guard locked(nodes->lock);
        std::erase_if(nodes->admissions, [&](const Admission& admission) { return admission.nodeID == nodeID; });
    }
}

bool isAdmitted(const FUID& nodeID)
{
    // Takes no lock here: countAdmissions locks the same non-recursive mutex, so holding it across
    // this call would deadlock.
    return countAdmissions(nodeID) > 0;
}

std::size_t countAdmissions(const FUID& nodeID)
{
    Table* nodes = table();
    if (!nodes)
        return 0;
    std::lock_guard locked(nodes->lock);
    return static_cast<std::size_t>(std::count_if(nodes->admissions.begin(), nodes->admissions.end(),
        [&](const Admission& admission) { return admission.nodeID == nodeID; }));
}

void clear()
{
    if (Table* nodes = table()) {
        std::lock_guard locked(nodes->lock);
        nodes->admissions.clear();
    }
}

} // namespace RemoteVUX::AuthenticatedNodes
