/*
 * Turns inotify records into batches of changes for one waiting thread. The wait polls the wake-up
 * pipe and the notification queue together, takes wake bytes first and then drains the queue. The
 * descriptors are set in the constructor and closed in the destructor, so the calls share them
 * without a lock, but none may still be running at destruction.
 */
#include "platform/FileWatcher.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace Platform {

namespace {

// IN_IGNORED, IN_UNMOUNT and IN_Q_OVERFLOW are missing here because the kernel sends them unasked.
constexpr std::uint32_t kWatchedEvents
    = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

// A rename inside a watched folder arrives as two records: Deleted with the old name, then Created
// with the new one.
std::uint32_t changesOf(const inotify_event& event)
{
    std::uint32_t changes = 0;
    if (event.mask & (IN_MODIFY | IN_ATTRIB))
        changes |= FileWatcher::Modified;
    if (event.mask & (IN_CREATE | IN_MOVED_TO))
        changes |= FileWatcher::Created;
    if (event.mask & (IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
        changes |= FileWatcher::Deleted;
    if (event.mask & IN_IGNORED)
        changes |= FileWatcher::WatchEnded;
    if (event.mask & IN_Q_OVERFLOW)
        changes |= FileWatcher::Overflowed;
    return changes;
}

} // namespace

FileWatcher::FileWatcher()
{
    // The queue must not block: readEvents reads until EAGAIN and would otherwise hang once the
    // queue is empty.
    m_queue = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = ends[0];
        m_wakeWrite = ends[1];
    }
}

FileWatcher::~FileWatcher()
{
    for (int descriptor : { m_queue, m_wakeRead, m_wakeWrite }) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

int FileWatcher::add(const char* path)
{
    return m_queue >= 0 && path ? ::inotify_add_watch(m_queue, path, kWatchedEvents) : -1;
}

bool FileWatcher::remove(int watch)
{
    return m_queue >= 0 && watch >= 0 && ::inotify_rm_watch(m_queue, watch) == 0;
}

bool FileWatcher::wake(char byte)
{
    if (m_wakeWrite < 0)
        return false;
    ssize_t written;
    do
        written = ::write(m_wakeWrite, &byte, 1);
    while (written < 0 && errno == EINTR);
    // A full pipe already holds wake-ups enough for the reader.
    return written == 1 || (written < 0 && errno == EAGAIN);
}

FileWatcher::Batch FileWatcher::wait(int timeoutMs)
{
    Batch batch;
    pollfd waits[2] = { { m_wakeRead, POLLIN, 0 }, { m_queue, POLLIN, 0 } };
    // poll skips negative descriptors, so a watcher whose queue could not be made can still be
    // woken.
    const int ready = ::poll(waits, 2, timeoutMs < 0 ? -1 : timeoutMs);
    if (ready < 0) {
        // An interrupted wait gives an empty batch that has not failed, just as a timeout does, so
        // callers must accept one.
        batch.failed = errno != EINTR;
        return batch;
    }
    if (waits[0].revents & (POLLERR | POLLNVAL) || waits[1].revents & (POLLERR | POLLNVAL)) {
        batch.failed = true;
        return batch;
    }
    if (waits[0].revents & (POLLIN | POLLHUP)) {
        // Wake bytes beyond 64 stay in the pipe and make the next wait return at once.
        char bytes[64];
        const ssize_t count = ::read(m_wakeRead, bytes, sizeof bytes);
        if (count <= 0 && !(count < 0 && (errno == EAGAIN || errno == EINTR)))
            batch.failed = true;
        else if (count > 0)
            batch.wakeBytes.assign(bytes, bytes + count);
    }
    if (waits[1].revents & POLLIN)
        readEvents(batch);
    return batch;
}

void FileWatcher::readEvents(Batch& batch)
{
    // Room for at least 16 records with the longest names; inotify refuses a read whose buffer
    // cannot hold the next record.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t count = ::read(m_queue, buffer, sizeof buffer);
        if (count < 0) {
            // EAGAIN is the normal end of the drain. Events gathered before a real error stay in
            // the batch.
            if (errno != EAGAIN && errno != EINTR)
                batch.failed = true;
            return;
        }
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= count;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof event;
            // Records vary in length: event.len counts the name with its zero padding, so a
            // 16-byte header with len 16 advances by 32.
            offset += ssize_t(sizeof event + event.len);
            const std::uint32_t changes = changesOf(event);
            // An overflowed queue names no watch, yet says that changes went untold.
            if ((event.wd >= 0 || (changes & Overflowed)) && changes)
                batch.events.push_back({ event.wd, changes, event.len ? std::string(name) : std::string() });
        }
    }
}

} // namespace Platform
