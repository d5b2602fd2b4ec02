/*
 * Connects the watch thread to the listeners. addListener counts a use of an item's watch and, for
 * the first use, arms it on the thread, which is started on demand. The thread hands its events to
 * report, which posts them as changes, and handleMessage passes these to the listeners. m_mutex
 * guards the listeners, the watched set, the filters and the thread pointer; it is not recursive,
 * so methods ending in Locked expect it held and do not take it. The thread is joined and
 * listeners are called without it, because report and the listeners' own calls need it.
 */
#include "files/filesystem/FNMonitor.h"

#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/FNMonitorThread.h"
#include "files/filesystem/FileSystemChange.h"
#include "files/filesystem/detail/Messaging.h"

#include "core/base/OneTimeProcedure.h"
#include "core/base/Singleton.h"
#include "core/text/String.h"

#include <algorithm>
#include <atomic>

const MetaClass FNMonitor::kMetaClass("FNMonitor", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

constinit std::atomic<FNMonitor*> s_monitor { nullptr };
constinit std::atomic<bool> s_terminated { false };

const OneTimeProcedure monitorTerm(OneTimeProcedure::Kind::Term, &FNMonitor::terminate, "FNMonitor", 25);

// The thread's scheduling: below the levels 1 to 5, the lowest there is.
constexpr std::int32_t kThreadPriority = 0;

// Several bits can come in one event, and Deleted goes first: Created with Deleted gives Deleted,
// an event with neither gives Modified.
FileSystemChange::Kind kindOf(std::uint32_t changes)
{
    using Platform::FileWatcher;
    if (changes & FileWatcher::Deleted)
        return FileSystemChange::Kind::Deleted;
    if (changes & FileWatcher::Created)
        return FileSystemChange::Kind::Created;
    return FileSystemChange::Kind::Modified;
}

} // namespace

FNMonitor::FNMonitor() = default;

FNMonitor::~FNMonitor()
{
    std::unique_ptr<FNMonitorThread> thread;
    {
        const std::lock_guard lock(m_mutex);
        // With nothing watched, an event still on its way finds no entry in report and is dropped.
        m_watched.clear();
        thread = std::move(m_thread);
    }
    if (thread) {
        thread->requestStop();
        static_cast<void>(thread->join()); // never this thread: the watch thread holds no reference
    }
    // Only after the join, when the thread can post nothing more behind the cancel.
    if (IPtr<IMessenger> messenger = Files::detail::Messaging::messenger())
        messenger->cancel(this, nullptr);
}

FNMonitor* FNMonitor::instance()
{
    return singletonInstance(s_monitor, !s_terminated.load());
}

void FNMonitor::releaseInstance()
{
    Core::detail::releaseSingleton<FNMonitor>(&s_monitor);
}

bool FNMonitor::terminate()
{
    // Set before the release, so that no instance() call in between makes a new monitor.
    s_terminated = true;
    releaseInstance();
    return true;
}

bool FNMonitor::addListener(FNMonitorListener* listener, FPath* path)
{
    const IPtr<FNPath> native = listener ? FNFileSystem::toNativePath(path) : nullptr;
    if (!native)
        return false;
    auto watched = makeObject<FNPath>(*native);
    // What is no existing folder counts as a file, and containsPathOf then matches the item itself
    // instead of its contents. A missing item gets this far too and is refused when its watch is
    // armed.
    if (!nativeFileSystem().folderExists(watched.get()))
        watched->setKind(FPath::kFile);
    bool registered;
    {
        const std::lock_guard lock(m_mutex);
        registered = watchLocked(*watched);
        if (registered)
            listenerEntryLocked(listener, true)->addPath(*watched);
    }
    // watchLocked may have started the thread before arming failed; it ends again unless other
    // paths are watched.
    if (!registered)
        stopThreadWhen(false);
    return registered;
}

bool FNMonitor::removeListener(FNMonitorListener* listener, FPath* path)
{
    {
        const std::lock_guard lock(m_mutex);
        const IPtr<FNListenerEntry> entry = listenerEntryLocked(listener, false);
        if (!entry)
            return false;
        // Backwards, because removePathAt moves the later paths down. The unwatch comes before the
        // removal, which may destroy the path that registered refers to.
        for (std::size_t index = entry->getPaths().size(); index-- > 0;) {
            const FNPath& registered = *entry->getPaths()[index];
            if (path && !registered.equals(*path))
                continue;
            static_cast<void>(unwatchLocked(registered)); // another use may keep the watch
            entry->removePathAt(index);
        }
        if (entry->getPaths().empty())
            std::erase(m_listeners, entry);
    }
    stopThreadWhen(false);
    return true;
}

IPtr<FNListenerEntry> FNMonitor::getListenerEntry(FNMonitorListener* listener, bool create)
{
    const std::lock_guard lock(m_mutex);
    return listenerEntryLocked(listener, create);
}

IPtr<FNPathEntry> FNMonitor::findPathEntry(const FPath& path) const
{
    const std::lock_guard lock(m_mutex);
    return findLocked(path);
}

bool FNMonitor::isWatched(const FNPathEntry* entry) const
{
    const std::lock_guard lock(m_mutex);
    return std::any_of(m_watched.begin(), m_watched.end(),
        [entry](const IPtr<FNPathEntry>& watched) { return watched.get() == entry; });
}

bool FNMonitor::unwatchPath(const FPath& path)
{
    bool ended;
    {
        const std::lock_guard lock(m_mutex);
        ended = unwatchLocked(path);
    }
    if (ended)
        stopThreadWhen(false);
    return ended;
}

void FNMonitor::startThread()
{
    const std::lock_guard lock(m_mutex);
    static_cast<void>(startThreadLocked()); // without notification there is nothing to run
}

void FNMonitor::stopThread()
{
    stopThreadWhen(true);
}

bool FNMonitor::isThreadRunning() const
{
    const std::lock_guard lock(m_mutex);
    return m_thread != nullptr;
}

void FNMonitor::report(const Platform::FileWatcher::Event& event)
{
    // Changes went untold: everything watched may have changed, and is looked at again.
    if (event.changes & Platform::FileWatcher::Overflowed) {
        // Copied under the lock and posted after it is let go. These changes do not pass through
        // the filters.
        std::vector<IPtr<FNPath>> watched;
        {
            const std::lock_guard lock(m_mutex);
            for (const IPtr<FNPathEntry>& entry : m_watched)
                watched.push_back(makeObject<FNPath>(entry->getPath()));
        }
        for (const IPtr<FNPath>& path : watched)
            post(makeObject<FileSystemChange>(
                FileSystemChange::Kind::Unspecified, path.get(), makeObject<FNPath>(*path).get(), nullptr));
        return;
    }
    IPtr<FileSystemChange> change;
    {
        const std::lock_guard lock(m_mutex);
        const auto entry = std::find_if(m_watched.begin(), m_watched.end(),
            [&](const IPtr<FNPathEntry>& watched) { return watched->getDescriptor() == event.watch; });
        if (entry == m_watched.end())
            return;
        // An event without a name is about the watched item itself, one with a name about an item
        // in the watched folder.
        const bool itemGone = event.name.empty() && (event.changes & Platform::FileWatcher::Deleted);
        // Ends the watch for each entry with this descriptor, since several paths can lead to one
        // item. The entries stay in m_watched until their uses are taken back. A watch that ended
        // without a deletion is told to nobody.
        if (event.changes & Platform::FileWatcher::WatchEnded || itemGone) {
            // A moved item would go on being watched where it went: the watch ends here.
            for (const IPtr<FNPathEntry>& watched : m_watched) {
                if (watched->getDescriptor() == event.watch && m_thread)
                    m_thread->disarm(*watched, false);
                else if (watched->getDescriptor() == event.watch)
                    watched->closeDescriptor();
            }
            if (!itemGone)
                return;
        }
        auto subject = makeObject<FNPath>((*entry)->getPath());
        String name;
        if (!event.name.empty() && !name.fromUtf8(event.name.c_str())) {
            // An item whose name is not UTF-8 cannot be named: its folder is told that something
            // in it changed.
            change = makeObject<FileSystemChange>(
                FileSystemChange::Kind::Unspecified, subject.get(), makeObject<FNPath>(*subject).get(), nullptr);
        } else {
            // The kind is provisional: a subfolder gets its true one from disk below, a deleted
            // item keeps kFile.
            if (!event.name.empty())
                subject->descend(name.text16(), FPath::kFile);
            const FileSystemChange::Kind kind = kindOf(event.changes);
            const auto kindOnDisk = subject->findKindOnDisk();
            // A write seen while the item is being removed: its deletion is what is told.
            if (kind == FileSystemChange::Kind::Modified && !kindOnDisk)
                return;
            if (kindOnDisk)
                subject->setKind(*kindOnDisk);
            String fullPath;
            subject->getFullPath(fullPath);
            if (isFilteredLocked(fullPath.text16()))
                return;
            change = makeObject<FileSystemChange>(kind, subject.get(), makeObject<FNPath>(*subject).get(), nullptr);
        }
    }
    post(std::move(change));
}

void FNMonitor::post(IPtr<FileSystemChange> change)
{
    IPtr<IMessenger> messenger = Files::detail::Messaging::messenger();
    IPtr<IMessage2> message = messenger ? Files::detail::Messaging::newMessage(FileSystemChange::kMessageID) : nullptr;
    if (!message)
        return;
    static_cast<void>(
        message->setUnknown(FileSystemChange::kAttribute, static_cast<FObject*>(change.get()))); // kResultOk
    messenger->post(this, message.take());
}

bool FNMonitor::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(FileSystemChange::kMessageID))
        return false;
    const auto* change = castObject<FileSystemChange>(message.getUnknown(FileSystemChange::kAttribute));
    // The message is the monitor's own even when it carries no usable change, so it counts as
    // handled.
    if (!change || !change->getSubject())
        return true;
    std::vector<IPtr<FNListenerEntry>> listeners;
    {
        const std::lock_guard lock(m_mutex);
        // The copied pointers keep each entry alive while listeners register and remove themselves
        // during the loop.
        listeners = m_listeners;
    }
    // A change of unknown kind may be about a registered folder itself: its listener looks again.
    const bool lookAgain = change->getKind() == FileSystemChange::Kind::Unspecified;
    for (const IPtr<FNListenerEntry>& entry : listeners) {
        // An overflow while /a is watched is told as a change of /a, which does not lie inside /a;
        // only this test brings it to that folder's listener.
        const auto registersSubject = [&] {
            return std::any_of(entry->getPaths().begin(), entry->getPaths().end(),
                [&](const IPtr<FNPath>& registered) { return registered->equals(*change->getSubject()); });
        };
        if (!entry->containsPathOf(*change->getSubject()) && !(lookAgain && registersSubject()))
            continue;
        // Looked up anew before each call, and the lock is free again when the listener runs, so
        // it may call addListener or removeListener without blocking itself.
        bool listed;
        {
            const std::lock_guard lock(m_mutex);
            listed = isListedLocked(entry.get());
        }
        // Removed by a listener called before it: not called any more.
        if (listed)
            entry->getListener()->pathChanged(*change);
    }
    return true;
}

// The lists are copied but the expressions in them shared: adding to or removing from one
// monitor's list leaves the other's alone. Only this monitor needs the lock, as nobody else knows
// the copy yet.
IPtr<CmObject> FNMonitor::clone() const
{
    auto copy = makeObject<FNMonitor>();
    const std::lock_guard lock(m_mutex);
    copy->m_firstIgnorePatterns = m_firstIgnorePatterns;
    copy->m_secondIgnorePatterns = m_secondIgnorePatterns;
    copy->m_exceptionPatterns = m_exceptionPatterns;
    return copy;
}

IPtr<FNPathEntry> FNMonitor::findLocked(const FPath& path) const
{
    const auto found = std::find_if(m_watched.begin(), m_watched.end(),
        [&](const IPtr<FNPathEntry>& entry) { return entry->getPath().isEqual(&path); });
    return found == m_watched.end() ? nullptr : *found;
}

IPtr<FNListenerEntry> FNMonitor::listenerEntryLocked(FNMonitorListener* listener, bool create)
{
    const auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
        [listener](const IPtr<FNListenerEntry>& entry) { return entry->getListener() == listener; });
    if (found != m_listeners.end())
        return *found;
    if (!create || !listener)
        return nullptr;
    return m_listeners.emplace_back(makeObject<FNListenerEntry>(listener));
}

bool FNMonitor::watchLocked(const FPath& path)
{
    if (IPtr<FNPathEntry> entry = findLocked(path)) {
        entry->addUse();
        return true;
    }
    if (!startThreadLocked())
        return false;
    // Inserted only once armed, so a refused item leaves no entry. An event that comes before the
    // insert waits in report for the lock and then finds the entry.
    auto entry = makeObject<FNPathEntry>(path);
    if (!m_thread->arm(*entry))
        return false;
    m_watched.insert(entry);
    return true;
}

bool FNMonitor::unwatchLocked(const FPath& path)
{
    const IPtr<FNPathEntry> entry = findLocked(path);
    // The test takes removeUse's answer as the count before this use was given up: with two
    // registrations the first call sees 2 and keeps the watch, the second sees 1 and goes on to
    // end it.
    if (!entry || entry->removeUse() > 1)
        return false;
    if (m_thread)
        m_thread->disarm(*entry, isSharedWatchLocked(*entry));
    else
        entry->closeDescriptor();
    m_watched.erase(entry);
    return true;
}

bool FNMonitor::startThreadLocked()
{
    if (m_thread)
        return true;
    // No thread comes back when the system's notification is missing. m_thread is set only after a
    // successful start, so a thread that failed to start is destroyed here and the next call tries
    // again.
    std::unique_ptr<FNMonitorThread> thread = FNMonitorThread::create(*this);
    if (!thread)
        return false;
    static_cast<void>(thread->setPriority(kThreadPriority)); // applied when it starts
    if (thread->start() != 0)
        return false;
    m_thread = std::move(thread);
    return true;
}

bool FNMonitor::isListedLocked(const FNListenerEntry* entry) const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
        [entry](const IPtr<FNListenerEntry>& listed) { return listed.get() == entry; });
}

// Two entries for one item, reached by different paths, hold the same descriptor; ending it for
// one would silence the other, so unwatchLocked passes this answer to disarm.
bool FNMonitor::isSharedWatchLocked(const FNPathEntry& entry) const
{
    // The system gives one watch to one item, whatever path led to it.
    return std::any_of(m_watched.begin(), m_watched.end(), [&](const IPtr<FNPathEntry>& other) {
        return other.get() != &entry && other->getDescriptor() == entry.getDescriptor();
    });
}

void FNMonitor::stopThreadWhen(bool evenWhileWatching)
{
    std::unique_ptr<FNMonitorThread> thread;
    {
        const std::lock_guard lock(m_mutex);
        // Tested and taken out under one lock: a path added afterwards finds m_thread empty and
        // starts a new thread.
        if (!evenWhileWatching && !m_watched.empty())
            return;
        // The watches belong to the thread's notification queue, which goes with it.
        for (const IPtr<FNPathEntry>& entry : m_watched)
            entry->closeDescriptor();
        thread = std::move(m_thread);
    }
    if (thread) {
        thread->requestStop();
        static_cast<void>(thread->join()); // never the watch thread itself: it stops nothing
    }
}
