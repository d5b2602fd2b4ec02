#include "files/filesystem/FNMonitorThread.h"

#include "files/filesystem/FNMonitor.h"
#include "files/filesystem/FNPathEntry.h"

#include <algorithm>

namespace {

constexpr char kWatchSetChanged = 'c';
constexpr char kQuit = 'q';

} // namespace

std::unique_ptr<FNMonitorThread> FNMonitorThread::create(FNMonitor& monitor)
{
    std::unique_ptr<FNMonitorThread> thread(new FNMonitorThread(monitor));
    return thread->m_watcher.isValid() ? std::move(thread) : nullptr;
}

FNMonitorThread::FNMonitorThread(FNMonitor& monitor)
    : FThread("File system monitor")
    , m_monitor(monitor)
{ }

bool FNMonitorThread::arm(FNPathEntry& entry)
{
    const std::string posix = entry.getPath().getPosixText();
    const int watch = posix.empty() ? -1 : m_watcher.add(posix.c_str());
    if (watch < 0)
        return false;
    entry.setDescriptor(watch);
    static_cast<void>(m_watcher.wake(kWatchSetChanged)); // only wakes the loop; nothing depends on it
    return true;
}

void FNMonitorThread::disarm(FNPathEntry& entry, bool stillWatched)
{
    if (entry.getDescriptor() != FNPathEntry::kNoWatch && !stillWatched)
        m_watcher.remove(entry.getDescriptor());
    entry.closeDescriptor();
    static_cast<void>(m_watcher.wake(kWatchSetChanged)); // only wakes the loop
}

void FNMonitorThread::requestStop()
{
    // The flag ends the loop even when a full pipe had no room for the byte: it wakes the loop all
    // the same.
    cancel();
    static_cast<void>(m_watcher.wake(kQuit));
}

std::int32_t FNMonitorThread::run()
{
    for (;;) {
        const Platform::FileWatcher::Batch batch = m_watcher.wait(-1);
        const bool quit = std::find(batch.wakeBytes.begin(), batch.wakeBytes.end(), kQuit) != batch.wakeBytes.end();
        if (batch.failed || quit || isCancelRequested())
            return 0;
        for (const Platform::FileWatcher::Event& event : batch.events)
            m_monitor.report(event);
    }
}
