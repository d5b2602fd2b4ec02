/*
 * Keeps a small table per thread of the locks it holds, found through a pthread key. enter and
 * leave look the lock up with find, change its depth, and tell the caller whether the platform
 * lock itself must be touched. The table needs no locking because a record is reached only through
 * its own thread's key value. Free slots may lie between used ones, but none at or above m_top is
 * in use.
 */
#include "core/threads/RWLockRecursion.h"

#include "core/detail/ReferenceCount.h"
#include "core/threads/LockError.h"

#include <pthread.h>

namespace {

// Run by pthreads at the end of a thread that has a record; it drops the reference the record was
// created with.
void releaseRecord(void* record)
{
    static_cast<RWLockRecursion*>(record)->release();
}

// The process-wide key under which each thread keeps its record; deleted when the module unloads.
class RecordKey {
public:
    RecordKey()
        : m_error(pthread_key_create(&m_key, releaseRecord))
    { }
    RecordKey(const RecordKey&) = delete;
    RecordKey& operator=(const RecordKey&) = delete;
    ~RecordKey()
    {
        if (isValid())
            pthread_key_delete(m_key);
    }

    [[nodiscard]] bool isValid() const { return m_error == 0; }
    [[nodiscard]] pthread_key_t get() const { return m_key; }

private:
    pthread_key_t m_key {};
    int m_error;
};

} // namespace

RWLockRecursion* RWLockRecursion::forCurrentThread()
{
    // Made once, by the first thread to get here; the language makes other threads wait until the
    // key exists.
    static const RecordKey key;
    if (!key.isValid()) {
        reportLockError(kLockNoThreadKey);
        return nullptr;
    }
    if (auto* record = static_cast<RWLockRecursion*>(pthread_getspecific(key.get())))
        return record;
    auto* record = new RWLockRecursion;
    if (const int error = pthread_setspecific(key.get(), record)) {
        reportLockError(error);
        // Without the key value nothing would release the record at thread end, so it goes now.
        record->release();
        return nullptr;
    }
    return record;
}

RWLockRecursion::~RWLockRecursion()
{
    // leave lowers m_top past free slots, so a value above 0 means at least one lock is still
    // held.
    if (m_top > 0)
        reportLockError(kLockNotHeld);
}

RWLockRecursion::Step RWLockRecursion::enter(const void* lock, Mode mode)
{
    if (Entry* entry = find(lock)) {
        if (entry->mode == Mode::Read && mode == Mode::Write) {
            reportLockError(kLockReadHeldForWrite);
            return Step::Refused;
        }
        // The entry keeps the mode of its first hold: write, then read gives depth 2 in Write
        // mode, and the lock stays a write lock until both are released.
        ++entry->depth;
        return Step::Nested;
    }
    if (!addEntry(lock, mode)) {
        reportLockError(kLockTableFull);
        return Step::Refused;
    }
    return Step::Platform;
}

RWLockRecursion::Step RWLockRecursion::leave(const void* lock, Mode mode)
{
    Entry* entry = find(lock);
    // A refused write on a read hold must not release the read hold under its owner.
    if (!entry || (entry->mode == Mode::Read && mode == Mode::Write)) {
        reportLockError(kLockNotHeld);
        return Step::Refused;
    }
    if (--entry->depth > 0)
        return Step::Nested;
    *entry = Entry {};
    // Only free slots at the end are cut off. With locks in slots 0, 1 and 2, releasing slot 1
    // leaves m_top at 3; releasing slot 2 then lowers it to 1.
    while (m_top > 0 && !m_entries[m_top - 1].lock)
        --m_top;
    return Step::Platform;
}

RWLockRecursion::Entry* RWLockRecursion::find(const void* lock)
{
    // Tries the slot used last, as a lock is often released soon after it was taken. The index may
    // be stale: a slot freed since holds null and one past m_top is not looked at, so the search
    // below takes over.
    if (m_lastFound < m_top && m_entries[m_lastFound].lock == lock)
        return &m_entries[m_lastFound];
    for (std::size_t index = m_top; index-- > 0;) {
        if (m_entries[index].lock == lock) {
            m_lastFound = index;
            return &m_entries[index];
        }
    }
    return nullptr;
}

bool RWLockRecursion::addEntry(const void* lock, Mode mode)
{
    // Takes the lowest free slot, so gaps left by leave are filled before m_top grows and the
    // table is full only with 16 locks held.
    std::size_t index = 0;
    while (index < m_top && m_entries[index].lock)
        ++index;
    if (index == kMaxLocks)
        return false;
    m_entries[index] = Entry { lock, 1, mode };
    if (index == m_top)
        ++m_top;
    m_lastFound = index;
    return true;
}

ResultCode RWLockRecursion::queryInterface(const TUID& queried, void** object)
{
    if (iidEqual(queried, FUnknown::iid)) {
        addRef();
        *object = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t RWLockRecursion::addRef()
{
    return Core::detail::ReferenceCount::increment(m_refCount);
}

std::uint32_t RWLockRecursion::release()
{
    const std::uint32_t remaining = Core::detail::ReferenceCount::decrement(m_refCount);
    if (remaining == 0)
        delete this;
    return remaining;
}
