/*
 * Stands in for both neighbours of the arranger adapter, the host that it calls and a client's
 * slave that it tells of changes, so that tests run in one process. An ArrangerHost on the test's
 * stack keeps one FakeArranger and one update handler alive and gives out counted references to
 * them through createInstance. A test sets the arranger's sections and the offers flags first,
 * drives the adapter, then reads the counters and the value logs. Calls in the other direction end
 * in a RecordingSlave, which may be called from another thread and therefore guards its state with
 * a mutex.
 */
#pragma once

#include "core/base/FObject.h"
#include "core/base/IHostClasses.h"
#include "plugin/hostapi/IHostArranger.h"
#include "remote/interfaces/HostInterfaces.h"
#include "tests/plugin/support/FakeHost.h"
#include "tests/plugin/support/FakeHostValue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ArrangerTest {

// A host arranger with a play order the test sets and the four named values (FakeHostValue, each
// told of through the update handler by the test). Every index it refuses is counted.
class FakeArranger final : public IHostArranger {
public:
    struct Section {
        std::u16string name;
        std::uint32_t first;
        std::int32_t second;
    };

    FakeArranger()
    {
        for (const char* name : { "ActiveSection", "NextActiveSection", "playorderactivate", "playordergridmenu" }) {
            auto* value = new PluginTest::FakeHostValue;
            // The tests' own values, such as 6 set by the host and 5 set by a client, lie inside
            // this range.
            value->hostSetsRange(0.0f, 1000.0f);
            values[name] = value;
        }
    }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (std::memcmp(iid, FUnknown::iid.bytes(), 16) == 0 || std::memcmp(iid, IHostArranger::iid.bytes(), 16) == 0) {
            addRef();
            *object = static_cast<IHostArranger*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override
    {
        // The count is kept in a local because m_count is gone once the object has deleted itself.
        const std::uint32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }

    ResultCode hostOperation1() override { return kNotImplemented; }
    bool getState() override { return true; }
    std::int32_t getEntryCount() override { return static_cast<std::int32_t>(sections.size()); }
    ResultCode getEntry(std::int32_t index, Entry* entry) override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= sections.size()) {
            // Counts only indexes that got as far as the host, so a test can tell an index refused
            // here from one the adapter held back.
            ++refused;
            return kInvalidArgument;
        }
        const Section& section = sections[static_cast<std::size_t>(index)];
        std::copy(section.name.begin(), section.name.end(), entry->name);
        entry->first = section.first;
        entry->second = section.second;
        return kResultOk;
    }
    // The next three answers differ from one another and from the section count, so an adapter
    // method wired to the wrong host call shows up: selectEntry(5) gives 10.
    std::int32_t getActiveEntry() override { return 11; }
    std::int32_t getNextEntry() override { return 12; }
    std::int32_t selectEntry(std::int32_t index) override { return index * 2; }
    IValue2* getValue(const char* name) override
    {
        auto found = values.find(name ? name : "");
        if (found == values.end() || !offersValues)
            return nullptr;
        // The caller gets a reference of its own and must release it; the map's reference stays
        // until the arranger is destroyed.
        found->second->addRef();
        return found->second;
    }
    void restart() override { ++restarts; }

    // Lends the value without adding a reference; a name outside the four makes at() throw.
    [[nodiscard]] PluginTest::FakeHostValue& value(const char* name) { return *values.at(name); }

    // Not guarded by a lock: change it only while no other thread is asking the arranger.
    std::vector<Section> sections;
    std::map<std::string, PluginTest::FakeHostValue*> values; // one reference each
    // Looked at in every getValue call, so clearing it also affects an adapter that already
    // exists.
    bool offersValues = true;
    std::atomic<int> refused { 0 };
    std::atomic<int> restarts { 0 };

private:
    // Private, so that the object can only end through release().
    ~FakeArranger()
    {
        for (auto& [name, value] : values)
            value->release();
    }
    std::atomic<std::uint32_t> m_count { 1 };
};

// The host's class maker for the arranger: the arranger (when offered) and the update handler.
class ArrangerHost final : public IHostClasses {
public:
    bool offersArranger = true;
    bool offersUpdateHandler = true;

    ArrangerHost()
        : m_arranger(new FakeArranger)
        , m_handler(new PluginTest::FakeUpdateHandler)
    { }
    ~ArrangerHost()
    {
        m_arranger->release();
        m_handler->release();
    }

    [[nodiscard]] ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // Constant counts: release() never deletes the host, which must therefore outlive whatever
    // holds a pointer to it.
    std::uint32_t addRef() override { return 2; }
    std::uint32_t release() override { return 1; } // lives on the test's stack
    [[nodiscard]] ResultCode createInstance(const TUID& classId, FUnknown** object) override
    {
        *object = nullptr;
        if (offersArranger && std::memcmp(classId, IHostArranger::kClassId.bytes(), 16) == 0) {
            m_arranger->addRef();
            *object = m_arranger;
        } else if (offersUpdateHandler && std::memcmp(classId, IUpdateHandler::iid.bytes(), 16) == 0) {
            // The host keeps its own reference besides this one, so the handler can still be
            // examined after an adapter has gone.
            m_handler->addRef();
            *object = m_handler;
        }
        return *object ? kResultOk : kResultFalse;
    }

    [[nodiscard]] FakeArranger& arranger() { return *m_arranger; }
    [[nodiscard]] PluginTest::FakeUpdateHandler& updateHandler() { return *m_handler; }
    // Tells the dependents of the object that it changed, as the host does.
    void changed(FUnknown* object) { static_cast<void>(m_handler->triggerUpdates(object, 1)); }

private:
    FakeArranger* m_arranger;
    PluginTest::FakeUpdateHandler* m_handler;
};

// A client's slave in this process: records the codes it is told; while held, every call waits
// until the test lets it go (a client that does not answer).
class RecordingSlave final : public FObject, public RemoteVUX::IArrangerSlave {
public:
    DECLARE_FOBJECT_REFCOUNT(FObject)

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<RemoteVUX::IArrangerSlave>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }

    std::int32_t arrangerChanged(std::int32_t code) override
    {
        std::unique_lock locked(m_lock);
        // Recorded before the wait, so a test can see the code of a call that is still held.
        m_codes.push_back(code);
        ++m_calling;
        m_changed.notify_all();
        // The wait gives up the mutex, which lets hold() and the readers in. It has no time limit:
        // a held caller stays blocked until hold(false).
        m_changed.wait(locked, [this] { return !m_held; });
        --m_calling;
        m_changed.notify_all();
        return 0;
    }

    void hold(bool held)
    {
        std::lock_guard locked(m_lock);
        m_held = held;
        m_changed.notify_all();
    }
    // Waits until at least count codes came (or the time passed); the codes so far.
    std::vector<std::int32_t> waitForCodes(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock locked(m_lock);
        // Codes that came before this call count too. When the time runs out the list is shorter
        // than count, so the caller has to check its size.
        m_changed.wait_for(locked, timeout, [&] { return m_codes.size() >= count; });
        return m_codes;
    }
    [[nodiscard]] std::vector<std::int32_t> codes()
    {
        std::lock_guard locked(m_lock);
        return m_codes;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::int32_t> m_codes;
    bool m_held = false;
    int m_calling = 0;
};

} // namespace ArrangerTest
