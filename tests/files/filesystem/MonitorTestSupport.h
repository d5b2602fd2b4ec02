#pragma once

#include "files/filesystem/FNMonitor.h"
#include "files/filesystem/FileSystemChange.h"
#include "tests/files/MessagingStandIns.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

// A change as texts.
struct MonitorNotice {
    FileSystemChange::Kind kind;
    std::string subject;
    bool operator==(const MonitorNotice&) const = default;
};

// Keeps what the monitor's thread posts and hands it to the monitor on the test's thread, as the
// main thread's messenger would.
class PostedChanges {
public:
    void record(IMessage2& message)
    {
        const std::lock_guard lock(m_mutex);
        m_messages.emplace_back(&message);
        m_arrived.notify_all();
    }

    // Waits (at most five seconds) until a change of that kind for that path was posted.
    [[nodiscard]] bool waitFor(FileSystemChange::Kind kind, const std::string& subject)
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return indexOfLocked(kind, subject) >= 0; });
    }
    [[nodiscard]] std::vector<MonitorNotice> notices() const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<MonitorNotice> texts;
        for (const IPtr<IMessage2>& message : m_messages)
            texts.push_back(noticeOf(*message));
        return texts;
    }
    // Delivers what arrived since the last call.
    void deliverTo(FNMonitor& monitor)
    {
        std::vector<IPtr<IMessage2>> pending;
        {
            const std::lock_guard lock(m_mutex);
            pending.assign(m_messages.begin() + std::ptrdiff_t(m_delivered), m_messages.end());
            m_delivered = m_messages.size();
        }
        for (const IPtr<IMessage2>& message : pending)
            static_cast<void>(monitor.handleMessage(*message)); // only "PathChanged" is posted
    }

private:
    static MonitorNotice noticeOf(IMessage2& message)
    {
        const auto* change = castObject<FileSystemChange>(message.getUnknown(FileSystemChange::kAttribute));
        return { change->getKind(), change->getSubject() ? change->getSubject()->getPosixText() : std::string() };
    }
    [[nodiscard]] std::ptrdiff_t indexOfLocked(FileSystemChange::Kind kind, const std::string& subject) const
    {
        for (std::size_t i = 0; i < m_messages.size(); ++i) {
            if (noticeOf(*m_messages[i]) == MonitorNotice { kind, subject })
                return std::ptrdiff_t(i);
        }
        return -1;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<IPtr<IMessage2>> m_messages;
    std::size_t m_delivered = 0;
};

// Records the subjects it is told of.
class RecordingMonitorListener : public FNMonitorListener {
public:
    void pathChanged(const FileSystemChange& change) override
    {
        told.push_back({ change.getKind(), change.getSubject() ? change.getSubject()->getPosixText() : std::string() });
    }
    std::vector<MonitorNotice> told;
};

// The messenger that records posted changes, installed while it lives.
class MonitorMessaging {
public:
    PostedChanges posted;

private:
    RecordingMessenger m_messenger { [this](CmObject*, IMessage2& message) { posted.record(message); } };
    MessagingScope m_scope { m_messenger };
};

} // namespace TestSupport
