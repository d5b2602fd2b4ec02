#pragma once

#include "services/workers/FWorkClass.h"

#include "tests/core/Eventually.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

// What happened to jobs, in order, from any thread: "A run", "A abort 1", "A finished".
class Journal {
public:
    void note(const std::string& event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    [[nodiscard]] std::vector<std::string> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The events without those of the named job, whose work may end at any point of them.
    [[nodiscard]] std::vector<std::string> eventsWithout(const std::string& job) const
    {
        std::vector<std::string> events = this->events();
        std::erase_if(events, [&job](const std::string& event) { return event == job + " done"; });
        return events;
    }
    [[nodiscard]] bool contains(const std::string& event) const
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// A job that notes what its runner does with it and deletes itself when finished. With a gate it
// holds its work until the gate opens or it is asked to abort (at most ten seconds).
class RecordingJob : public FWorkClass {
public:
    RecordingJob(Journal& journal, std::string name, const std::atomic<bool>* gate = nullptr)
        : m_journal(journal)
        , m_name(std::move(name))
        , m_gate(gate)
    { }

    void doWork(void*) override
    {
        m_journal.note(m_name + " run");
        if (m_gate)
            static_cast<void>(eventually([this] { return m_gate->load() || m_aborted.load(); }));
        m_journal.note(m_name + " done");
    }
    void finished() override
    {
        m_journal.note(m_name + " finished");
        delete this;
    }
    void abort(bool dropping) override
    {
        m_journal.note(m_name + " abort " + std::to_string(int(dropping)));
        m_aborted.store(true);
    }

private:
    Journal& m_journal;
    const std::string m_name;
    const std::atomic<bool>* m_gate;
    std::atomic<bool> m_aborted = false;
};

} // namespace TestSupport
