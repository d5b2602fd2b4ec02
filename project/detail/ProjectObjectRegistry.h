#pragma once

#include "core/base/IPtr.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace RemoteVUX {
class IProjectObjectImpl;
}

namespace Project::detail {

// Every live project adapter, in 10 buckets by address (never resized). It holds no references:
// an adapter enters itself when constructed and leaves first thing when destroyed. Walks visit
// bucket 0 to 9, each in the order its entries came.
//
// Threads: one lock guards the buckets. A walk hands out references taken under that lock and
// skips an adapter already being destroyed (it is waiting to leave), so no caller ever meets a
// half-destroyed adapter and nothing is called with the lock held.
class ProjectObjectRegistry {
public:
    static constexpr std::size_t kBucketCount = 10;

    // The process's registry (borrowed); null after the module unloaded.
    [[nodiscard]] static ProjectObjectRegistry* instance();

    void enter(RemoteVUX::IProjectObjectImpl* adapter);
    // Unlinks the first entry with this address in its bucket; nothing when it is not there.
    void leave(RemoteVUX::IProjectObjectImpl* adapter);
    // The live adapters in walk order, a reference each.
    [[nodiscard]] std::vector<IPtr<RemoteVUX::IProjectObjectImpl>> liveAdapters() const;
    [[nodiscard]] std::size_t count() const;

private:
    [[nodiscard]] static std::size_t bucketOf(const RemoteVUX::IProjectObjectImpl* adapter);

    mutable std::mutex m_lock;
    std::array<std::vector<RemoteVUX::IProjectObjectImpl*>, kBucketCount> m_buckets;
    std::size_t m_count = 0;
};

} // namespace Project::detail
