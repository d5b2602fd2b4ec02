#pragma once

#include "core/base/IPtr.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class FStream;

namespace Files::detail {

// The inflated bytes of an archive's small compressed members, so that a member read again (a web
// page asked for by every client) is not inflated again. Bounded in bytes: the members read
// longest ago go first. A member is known by its place in the container (offset and stored size),
// so a member rewritten elsewhere is a new one; the owner forgets them all whenever it opens or
// closes the container.
//
// Threads: any; members may be looked up and added from several threads at once.
class InflatedMembers {
public:
    // Members larger than this are inflated on every read and never kept.
    static constexpr std::size_t kMaxMemberBytes = 1024 * 1024;
    static constexpr std::size_t kDefaultCapacityBytes = 16 * 1024 * 1024;

    explicit InflatedMembers(std::size_t capacityBytes = kDefaultCapacityBytes)
        : m_capacityBytes(capacityBytes)
    { }

    // A read-only stream over the member's bytes, positioned at 0; empty when not kept.
    [[nodiscard]] IPtr<FStream> open(std::int64_t offset, std::int64_t storedSize);
    // Reads size bytes from the inflating stream and keeps them: a read-only stream over them, or
    // empty when the member is too large or the stream gives fewer bytes (the caller then reads it
    // as before).
    [[nodiscard]] IPtr<FStream> keep(
        std::int64_t offset, std::int64_t storedSize, FStream& inflating, std::int64_t size);
    void clear();
    [[nodiscard]] std::size_t getBytes() const;
    [[nodiscard]] std::size_t countMembers() const;

private:
    struct Member {
        std::shared_ptr<const std::string> bytes;
        std::list<std::string>::iterator recent;
    };
    [[nodiscard]] static std::string keyOf(std::int64_t offset, std::int64_t storedSize);

    const std::size_t m_capacityBytes;
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Member> m_members;
    // Keys, most recently read first.
    std::list<std::string> m_recent;
    std::size_t m_bytes = 0;
};

} // namespace Files::detail
