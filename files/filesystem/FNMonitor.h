#pragma once

#include "files/filesystem/FNListenerEntry.h"
#include "files/filesystem/FNMonitorListener.h"
#include "files/filesystem/FNPathEntry.h"

#include "objects/CmObject.h"
#include "objects/CmRegularExpression.h"
#include "platform/FileWatcher.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>

class FileSystemChange;
class FNMonitorThread;

// Watches files and folders of the native file system and tells listeners of their changes on
// the main thread. A listener registers paths: a file for that file's own changes, a folder for
// the changes of the items directly inside it (not of the folder itself). The first registration
// of an item starts watching it, further ones count uses; the watch ends with its last use.
//
// Changes are found by the thread "File system monitor", which runs while anything is watched and
// ends with the last watch. Each change (kind 1 an item appeared in a watched folder, 3 written or
// its attributes changed, 2 deleted, moved away or unmounted, after which that watch reports
// nothing more) is checked against the filters and posted as "PathChanged" to the monitor through
// the global messenger; handleMessage then calls the listeners.
//
// Filters are wildcard patterns (CmRegularExpression, case-insensitive) over a change's full
// path text: a match of a first ignore pattern drops the change; otherwise a match of an exception
// pattern keeps it; otherwise a match of a second ignore pattern drops it.
//
// Threads: every operation may be called from any thread, handleMessage and the listener
// operations on the main thread; a listener removes itself before it goes. Listeners are called
// without the monitor's lock held, and a listener removed during a delivery is not called again.
class FNMonitor : public CmObject {
    DECLARE_CMOBJECT_CLASS(FNMonitor, CmObject, "FNMonitor")

    FNMonitor();
    // Stops watching, ends the thread and cancels the messages still queued for the monitor.
    ~FNMonitor() override;

    // The process's monitor, made on first call (borrowed); null once terminate ran.
    [[nodiscard]] static FNMonitor* instance();
    // Lets go of the process's monitor; the next instance() makes a new one.
    static void releaseInstance();
    // The module's term procedure "FNMonitor" (priority 25): releases the monitor for good. True.
    static bool terminate();

    // --- Listeners and watched paths.
    // Registers the path (a native path; its kind is found on disk when unknown) for the listener
    // and watches the item. False, nothing registered, for null arguments and for an item that
    // cannot be watched (missing, or the system's notification is not available).
    [[nodiscard]] bool addListener(FNMonitorListener* listener, FPath* path);
    // Removes the listener's registrations of the path (every one for null) and unwatches each;
    // ends the thread when nothing is watched any more. False when the listener has none.
    bool removeListener(FNMonitorListener* listener, FPath* path);
    // The listener's entry; with create, a new one when it has none. Null otherwise.
    [[nodiscard]] IPtr<FNListenerEntry> getListenerEntry(FNMonitorListener* listener, bool create);
    // The watched entry of an equal path, or null.
    [[nodiscard]] IPtr<FNPathEntry> findPathEntry(const FPath& path) const;
    // That very entry is in the watched set.
    [[nodiscard]] bool isWatched(const FNPathEntry* entry) const;
    // Takes one use of the item's watch: true when that was the last, so that the watch ended;
    // false when others still use it or nothing watches the path.
    [[nodiscard]] bool unwatchPath(const FPath& path);

    // --- The thread.
    // Starts the thread unless it runs; nothing when the system's notification is not available.
    void startThread();
    // Ends the thread and waits for it. Watches made on it end too.
    void stopThread();
    [[nodiscard]] bool isThreadRunning() const;

    // --- Filters. Texts compare ignoring case when added and removed; has... compares exactly.
    // False when the list holds the pattern already.
    [[nodiscard]] bool addIgnorePattern(const char16_t* pattern, bool firstList);
    void removeIgnorePattern(const char16_t* pattern, bool firstList);
    [[nodiscard]] bool hasIgnorePattern(const char16_t* pattern, bool firstList) const;
    [[nodiscard]] bool addExceptionPattern(const char16_t* pattern);
    void removeExceptionPattern(const char16_t* pattern);
    [[nodiscard]] bool hasExceptionPattern(const char16_t* pattern) const;
    // The change of this full path text is dropped.
    [[nodiscard]] bool isFiltered(const char16_t* fullPath) const;
    // A pattern that matches the path's full text literally (wildcard characters escaped) or,
    // recursive, everything below it.
    static void makePathPattern(const FPath& path, bool recursive, String& pattern);

    // --- Called by the thread: turns the event into a change, filters it and posts it. An item
    // whose name is not UTF-8 is told as a change of kind 0 (unspecified) of its folder; an
    // overflowed queue, after which changes went untold, as a change of kind 0 of every watched
    // path, so that listeners look at them again.
    void report(const Platform::FileWatcher::Event& event);

    // "PathChanged": the change goes to every listener whose paths hold it; true. Others: false.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;
    // A new monitor with the same filters; nothing watched.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    using Patterns = std::vector<IPtr<CmRegularExpression>>;
    // Ordered by identity.
    using WatchedSet = std::set<IPtr<FNPathEntry>>;

    // Posts the change to the monitor as "PathChanged"; nothing without a messenger.
    void post(IPtr<FileSystemChange> change);

    // Callers hold m_mutex.
    [[nodiscard]] IPtr<FNPathEntry> findLocked(const FPath& path) const;
    [[nodiscard]] IPtr<FNListenerEntry> listenerEntryLocked(FNMonitorListener* listener, bool create);
    [[nodiscard]] bool watchLocked(const FPath& path);
    [[nodiscard]] bool unwatchLocked(const FPath& path);
    [[nodiscard]] bool startThreadLocked();
    [[nodiscard]] bool isFilteredLocked(const char16_t* fullPath) const;
    [[nodiscard]] bool isListedLocked(const FNListenerEntry* entry) const;
    [[nodiscard]] bool isSharedWatchLocked(const FNPathEntry& entry) const;
    [[nodiscard]] Patterns& patternList(bool firstList);
    [[nodiscard]] const Patterns& patternList(bool firstList) const;
    // Takes the thread out under the lock (only when nothing is watched, unless forced) and ends
    // it after the lock is let go.
    void stopThreadWhen(bool evenWhileWatching);

    mutable std::mutex m_mutex;
    std::vector<IPtr<FNListenerEntry>> m_listeners;
    WatchedSet m_watched;
    Patterns m_firstIgnorePatterns;
    Patterns m_secondIgnorePatterns;
    Patterns m_exceptionPatterns;
    std::unique_ptr<FNMonitorThread> m_thread;
};
