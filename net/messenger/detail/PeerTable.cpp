/*
 * Keeps a list of peer URLs behind one mutex, where a peer is identified by the exact address text
 * together with the port. Searching and changing happen under the same lock, and readers get
 * copies, so no URL object of the table leaves through snapshot.
 */
#include "net/messenger/detail/PeerTable.h"

#include <algorithm>

namespace Net::detail {

namespace {

constexpr const char* kScheme = "duomp";

auto matching(const std::string& address, std::uint16_t port)
{
    // Holds the address by reference, so the predicate must not outlive the caller's string.
    return [&address, port](const IPtr<FUrl>& peer) { return peer->getHost() == address && peer->getPort() == port; };
}

} // namespace

bool PeerTable::add(const std::string& address, std::uint16_t port)
{
    std::lock_guard lock(m_mutex);
    if (std::any_of(m_peers.begin(), m_peers.end(), matching(address, port)))
        return false;
    m_peers.push_back(makeObject<FUrl>(kScheme, address, port, std::string()));
    return true;
}

bool PeerTable::remove(const std::string& address, std::uint16_t port)
{
    IPtr<FUrl> removed; // released after the lock
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_peers.begin(), m_peers.end(), matching(address, port));
    if (found == m_peers.end())
        return false;
    removed = std::move(*found);
    m_peers.erase(found);
    return true;
}

void PeerTable::clear()
{
    // Declared before the guard and so destroyed after it: the URLs are released with the mutex
    // already unlocked.
    std::vector<IPtr<FUrl>> removed;
    std::lock_guard lock(m_mutex);
    removed.swap(m_peers);
}

std::vector<IPtr<FUrl>> PeerTable::snapshot() const
{
    std::vector<IPtr<FUrl>> copies;
    std::lock_guard lock(m_mutex);
    for (const IPtr<FUrl>& peer : m_peers)
        copies.push_back(makeObject<FUrl>(*peer));
    return copies;
}

} // namespace Net::detail
