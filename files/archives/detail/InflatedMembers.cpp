/*
 * Keeps inflated members in memory and hands out streams that share their bytes. A reader tries
 * open first and, on a miss, passes its inflating stream to keep. The map finds a member by key
 * while the list orders the keys by use, and both change together with the byte count under one
 * lock.
 */
#include "files/archives/detail/InflatedMembers.h"

#include "files/streams/FMemoryStream.h"

#include <utility>

namespace Files::detail {

namespace {

// A member's kept bytes as a stream of its own: it holds them while it lives, so a member dropped
// from the cache meanwhile stays whole for its reader, and it writes nothing into them.
class KeptMemberStream final : public FMemoryStream {
public:
    // The base is initialised before m_bytes, so it takes the pointer and size before the shared
    // pointer is moved from.
    explicit KeptMemberStream(std::shared_ptr<const std::string> bytes)
        : FMemoryStream(const_cast<char*>(bytes->data()), static_cast<std::int32_t>(bytes->size()))
        , m_bytes(std::move(bytes))
    { }

    std::int64_t writeRaw(const void*, std::int32_t) override { return 0; }
    // Like every member stream: not copied.
    [[nodiscard]] IPtr<CmObject> clone() const override { return {}; }

private:
    std::shared_ptr<const std::string> m_bytes;
};

} // namespace

std::string InflatedMembers::keyOf(std::int64_t offset, std::int64_t storedSize)
{
    // The separator keeps pairs apart: 1 and 23 give "1:23", 12 and 3 give "12:3".
    return std::to_string(offset) + ':' + std::to_string(storedSize);
}

IPtr<FStream> InflatedMembers::open(std::int64_t offset, std::int64_t storedSize)
{
    std::shared_ptr<const std::string> bytes;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_members.find(keyOf(offset, storedSize));
        if (found == m_members.end())
            return {};
        // splice relinks the node without invalidating iterators, so the one stored in the member
        // stays good.
        m_recent.splice(m_recent.begin(), m_recent, found->second.recent);
        bytes = found->second.bytes;
    }
    return adopt<FStream>(new KeptMemberStream(std::move(bytes)));
}

IPtr<FStream> InflatedMembers::keep(std::int64_t offset, std::int64_t storedSize, FStream& inflating, std::int64_t size)
{
    // The size limit also keeps the int32 cast in the read loop within range.
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxMemberBytes
        || static_cast<std::size_t>(size) > m_capacityBytes)
        return {};
    auto text = std::make_shared<std::string>(static_cast<std::size_t>(size), '\0');
    // A read may give fewer bytes than asked, so it repeats until the size is reached. This runs
    // outside the lock, so slow inflating does not hold up other readers.
    for (std::int64_t done = 0; done < size;) {
        const std::int64_t read = inflating.readRaw(text->data() + done, static_cast<std::int32_t>(size - done));
        if (read <= 0)
            return {};
        done += read;
    }
    std::shared_ptr<const std::string> bytes = std::move(text);
    {
        std::lock_guard lock(m_lock);
        std::string key = keyOf(offset, storedSize);
        if (const auto found = m_members.find(key); found != m_members.end()) {
            // Another reader kept it first: theirs is the same.
            m_recent.splice(m_recent.begin(), m_recent, found->second.recent);
        } else {
            // With a capacity of 10, 8 held and 4 to add, members go from the back until at most 6
            // remain. The new one fits even an empty cache, as larger sizes were refused above.
            while (m_bytes + bytes->size() > m_capacityBytes && !m_recent.empty()) {
                const auto oldest = m_members.find(m_recent.back());
                m_bytes -= oldest->second.bytes->size();
                m_members.erase(oldest);
                m_recent.pop_back();
            }
            // The list gets its copy of the key before the map takes the original, and begin() is
            // then this member's node.
            m_recent.push_front(key);
            m_members.emplace(std::move(key), Member { bytes, m_recent.begin() });
            m_bytes += bytes->size();
        }
    }
    return adopt<FStream>(new KeptMemberStream(std::move(bytes)));
}

void InflatedMembers::clear()
{
    std::lock_guard lock(m_lock);
    // Streams already handed out keep their bytes through their own shared pointers.
    m_members.clear();
    m_recent.clear();
    m_bytes = 0;
}

std::size_t InflatedMembers::getBytes() const
{
    std::lock_guard lock(m_lock);
    return m_bytes;
}

std::size_t InflatedMembers::countMembers() const
{
    std::lock_guard lock(m_lock);
    return m_members.size();
}

} // namespace Files::detail
