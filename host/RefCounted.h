#pragma once

#include <atomic>
#include <cstdint>

// The reference count of the host's objects: made with one reference, deleted at the last release.
// Used as a member; the owner forwards addRef and release to it.
class RefCounted {
public:
    std::uint32_t addRef() { return m_count.fetch_add(1) + 1; }
    // Drops one of the owner's references, deletes the owner with its last (through deleteOwner,
    // written where the owner's destructor can be reached), and answers how many are left. The
    // answer comes from the decrement itself: once another thread may have dropped the last
    // reference and deleted the owner, the count is never read again.
    template <typename DeleteOwner> std::uint32_t release(DeleteOwner deleteOwner)
    {
        const std::uint32_t left = drop();
        if (left == 0)
            deleteOwner();
        return left;
    }
    // Drops one reference and answers how many are left, for an owner that has work to do between
    // its last reference and its deletion (and then deletes itself).
    [[nodiscard]] std::uint32_t drop() { return m_count.fetch_sub(1) - 1; }
    [[nodiscard]] std::uint32_t count() const { return m_count.load(); }

private:
    std::atomic<std::uint32_t> m_count { 1 };
};

// A reference to one of the host's objects, adopted or added.
template <typename T> class HostRef {
public:
    HostRef() = default;
    static HostRef adopt(T* object)
    {
        HostRef ref;
        ref.m_object = object;
        return ref;
    }
    HostRef(const HostRef& other)
        : m_object(other.m_object)
    {
        if (m_object)
            m_object->addRef();
    }
    HostRef& operator=(HostRef other)
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~HostRef()
    {
        if (m_object)
            m_object->release();
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// Whether two raw IDs are equal (the host does not link the framework's libraries).
[[nodiscard]] inline bool sameId(const std::uint8_t (&first)[16], const std::uint8_t (&second)[16])
{
    for (int i = 0; i < 16; ++i)
        if (first[i] != second[i])
            return false;
    return true;
}
