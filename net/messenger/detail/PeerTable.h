#pragma once

#include "core/base/IPtr.h"
#include "net/urls/FUrl.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Net::detail {

// The network messenger's peers, one "duomp" URL each (host: the dotted address, port: the
// peer's message port). Shared with the deliveries under way, which drop a peer that cannot be
// reached even after the messenger is gone.
//
// Threads: every operation from any thread, under the table's lock.
class PeerTable {
public:
    // False when the peer is listed already.
    bool add(const std::string& address, std::uint16_t port);
    // Drops the first matching peer; false when none matched.
    bool remove(const std::string& address, std::uint16_t port);
    void clear();
    // Copies of the peers' URLs, in the order added.
    [[nodiscard]] std::vector<IPtr<FUrl>> snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::vector<IPtr<FUrl>> m_peers;
};

} // namespace Net::detail
