#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Change notification for files and folders (inotify) with a wake-up pipe, so that a thread
// blocked in wait() can be told of a changed watch set or asked to stop.
//
// Threads: add, remove and wake may be called from any thread while one thread waits.
class PLATFORM_API FileWatcher {
public:
    // What happened to a watched item, or (with a name) to an item inside a watched folder.
    enum Change : std::uint32_t {
        Modified = 0x01, // content or attributes
        Created = 0x02, // an item appeared in the folder (made or moved in)
        Deleted = 0x04, // the item went (deleted, moved away, its volume unmounted)
        WatchEnded = 0x08, // the system dropped the watch; nothing more comes for it
        Overflowed = 0x10, // the queue overflowed: changes on any watch were lost (watch is -1)
    };
    struct Event {
        int watch;
        std::uint32_t changes; // Change bits
        std::string name; // empty for the watched item itself
    };
    // What one wait brought.
    struct Batch {
        bool failed = false;
        std::vector<char> wakeBytes;
        std::vector<Event> events;
    };

    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Both the notification queue and the wake-up pipe could be made.
    [[nodiscard]] bool isValid() const { return m_queue >= 0 && m_wakeRead >= 0; }
    // Watches the item (a link is followed): the watch number, or -1. The same item watched twice
    // gives the same number.
    [[nodiscard]] int add(const char* path);
    // Ends the watch; false when it was not there.
    bool remove(int watch);
    // Writes the byte to the wake-up pipe; false when it cannot.
    [[nodiscard]] bool wake(char byte);
    // Blocks until events or wake bytes are there (timeoutMs < 0: no limit), then takes every one
    // that is ready. failed when the wait or a read fails.
    [[nodiscard]] Batch wait(int timeoutMs);

private:
    void readEvents(Batch& batch);

    int m_queue = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};

} // namespace Platform
