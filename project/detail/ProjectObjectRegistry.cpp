/*
 * Keeps the addresses of the project adapters in hashed buckets under one lock, and turns them
 * into counted references when a caller wants to walk them.
 */
#include "project/detail/ProjectObjectRegistry.h"

#include "core/base/Singleton.h"
#include "project/objects/IProjectObjectImpl.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Project::detail {

namespace {
std::atomic<ProjectObjectRegistry*> s_registry = nullptr;
}

ProjectObjectRegistry* ProjectObjectRegistry::instance()
{
    return processObject(s_registry);
}

std::size_t ProjectObjectRegistry::bucketOf(const RemoteVUX::IProjectObjectImpl* adapter)
{
    // The shift drops the low four bits, which alignment leaves nearly the same in all addresses.
    // Address 0x1230 becomes 0x123, which is 291, and so falls in bucket 1.
    return (reinterpret_cast<std::uintptr_t>(adapter) >> 4) % kBucketCount;
}

void ProjectObjectRegistry::enter(RemoteVUX::IProjectObjectImpl* adapter)
{
    std::lock_guard locked(m_lock);
    m_buckets[bucketOf(adapter)].push_back(adapter);
    ++m_count;
}

void ProjectObjectRegistry::leave(RemoteVUX::IProjectObjectImpl* adapter)
{
    std::lock_guard locked(m_lock);
    auto& bucket = m_buckets[bucketOf(adapter)];
    // The count drops only when an entry was found, so leaving twice cannot take it below the real
    // number of entries.
    if (auto found = std::find(bucket.begin(), bucket.end(), adapter); found != bucket.end()) {
        bucket.erase(found);
        --m_count;
    }
}

std::vector<IPtr<RemoteVUX::IProjectObjectImpl>> ProjectObjectRegistry::liveAdapters() const
{
    std::vector<IPtr<RemoteVUX::IProjectObjectImpl>> adapters;
    std::lock_guard locked(m_lock);
    // Room for all entries at once, so the list does not grow during the walk. An adapter with one
    // reference answers 2 to addRef below and is kept.
    adapters.reserve(m_count);
    for (const auto& bucket : m_buckets) {
        for (RemoteVUX::IProjectObjectImpl* adapter : bucket) {
            // A dying adapter answers a negative count and keeps its destroying mark.
            if (static_cast<std::int32_t>(adapter->addRef()) > 1)
                adapters.push_back(IPtr<RemoteVUX::IProjectObjectImpl>::adopt(adapter));
            else
                adapter->release();
        }
    }
    return adapters;
}

std::size_t ProjectObjectRegistry::count() const
{
    std::lock_guard locked(m_lock);
    return m_count;
}

} // namespace Project::detail
