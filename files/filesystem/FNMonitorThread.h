#pragma once

#include "core/threads/FThread.h"
#include "platform/FileWatcher.h"

#include <memory>

class FNMonitor;
class FNPathEntry;

// The file-system monitor's thread, "File system monitor": waits for the system's change events
// on the watched items and hands each to the monitor (FNMonitor::report). A wake byte "c" tells it
// that the watch set changed, "q" ends it. It blocks in the wait and uses no time while nothing
// changes.
class FNMonitorThread : public FThread {
public:
    // A thread, not started, for the monitor (borrowed: it must outlive the thread); null when
    // the system's change notification or the wake-up pipe cannot be had.
    [[nodiscard]] static std::unique_ptr<FNMonitorThread> create(FNMonitor& monitor);

    // Starts watching the entry's path and stores the watch number in the entry; false when the
    // item cannot be watched. The caller holds the monitor's lock.
    [[nodiscard]] bool arm(FNPathEntry& entry);
    // Stops watching the entry's path (other entries of the same item keep the watch when
    // stillWatched says so) and forgets the number. The caller holds the monitor's lock.
    void disarm(FNPathEntry& entry, bool stillWatched);
    // Asks the thread to end; it does after the events it is handling.
    void requestStop();

protected:
    std::int32_t run() override;

private:
    explicit FNMonitorThread(FNMonitor& monitor);

    FNMonitor& m_monitor;
    Platform::FileWatcher m_watcher;
};
