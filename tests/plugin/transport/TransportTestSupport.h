/*
 * Provides in-process fakes for both ends of a transport: a host that logs what it is asked, and
 * client listeners that record what they are told. A test puts FakeHostTransport and
 * TransportClasses on its stack, and code under test obtains the transport through createInstance,
 * then reaches its other interfaces through queryInterface. Calls become short strings, so a test
 * compares whole sequences with expected vectors instead of setting up expectations. The logs and
 * listener lists sit behind mutexes and are read as copies, so calls may arrive from other threads
 * while the test looks on. The transport must outlive the class maker, which keeps a plain pointer
 * to it.
 */
#pragma once

#include "core/base/FObject.h"
#include "core/base/IHostClasses.h"
#include "core/base/IPtr.h"
#include "core/text/String.h"
#include "objects/CmString.h"
#include "plugin/hostapi/IHostTransport.h"
#include "remote/interfaces/HostInterfaces.h"
#include "tests/plugin/support/FakeHost.h"
#include "tests/plugin/support/FakeHostValue.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace TransportTest {

inline std::string hostNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A host transport that writes every operation it is asked into a log ("op7(2.5)") and answers the
// getters with fixed results: bools true, doubles 7.5 (operation 15, the tempo, 120). Its values
// are FakeHostValues; "time" answers the host time interface.
class FakeHostTransport final : public IHostTransport, public IHostTransportObservers, public IHostValueContainer {
public:
    static constexpr double kDouble = 7.5;
    static constexpr double kTempo = 120.0;

    FakeHostTransport()
    {
        // These names are the ones a lookup can find, together with "time" below; for another name
        // both findValue and getValue answer null.
        for (const char* name : { "cycle", "record", "preRoll", "metronomeOn", "precountOn", "time2" })
            m_values[name] = IPtr<PluginTest::FakeHostValue>::adopt(new PluginTest::FakeHostValue);
        m_values["time"] = IPtr<PluginTest::FakeHostValue>::adopt(
            new PluginTest::FakeHostValue(PluginTest::FakeHostValue::Kind::Time));
    }

    // Each interface is a separate base with its own address, so the cast must match the interface
    // asked for before the pointer becomes void*. FUnknown is reached through the IHostTransport
    // base, which gives one identity whichever interface the caller queries from.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        void* answer = nullptr;
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IHostTransport::iid))
            answer = static_cast<IHostTransport*>(this);
        else if (iidEqual(iid, IHostTransportObservers::iid) && offersObservers)
            answer = static_cast<IHostTransportObservers*>(this);
        else if (iidEqual(iid, IHostValueContainer::iid) && offersContainer)
            answer = static_cast<IHostValueContainer*>(this);
        *object = answer;
        // The out pointer is already null here and the count is untouched, so a refused query
        // leaves the caller nothing to release.
        if (!answer)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    // The count starts at 1 for the test itself and nothing is deleted when it falls; it exists so
    // that referencesHeld can show whether callers balanced their references.
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override { return --m_count; } // lives on the test's stack

    // The comma operator logs first and then yields the fixed answer; the same form serves the
    // other getters below.
    bool start() override { return note("op1"), true; }
    bool stop() override { return note("op2"), true; }
    bool isPlaying() override { return note("op3"), true; }
    // std::to_string promotes the bool to int, so record(true) is logged as "op4(1)", not
    // "op4(true)".
    bool record(bool on) override { return note("op4(" + std::to_string(on) + ")"), true; }
    bool isRecording() override { return note("op5"), true; }
    double getPosition() override { return note("op6"), kDouble; }
    void setPosition(double position) override { note("op7(" + hostNumber(position) + ")"); }
    double getLoopStart() override { return note("op8"), kDouble; }
    void setLoopStart(double position) override { note("op9(" + hostNumber(position) + ")"); }
    void setLoop(double start, double end) override { note("op10(" + hostNumber(start) + "," + hostNumber(end) + ")"); }
    double getLoopEnd() override { return note("op11"), kDouble; }
    double getLength() override { return note("op12"), kDouble; }
    void setCycle(bool on) override { note("op13(" + std::to_string(on) + ")"); }
    bool isCycle() override { return note("op14"), true; }
    double getTempo() override { return note("op15"), kTempo; }
    void setTempo(double tempo) override { note("op16(" + hostNumber(tempo) + ")"); }
    bool isMetronomeOn() override { return note("op17"), true; }
    void setMetronomeOn(bool on) override { note("op18(" + std::to_string(on) + ")"); }
    double getPreRollTime() override { return note("op19"), kDouble; }
    void setPreRollTime(double seconds) override { note("op20(" + hostNumber(seconds) + ")"); }
    bool isPreRollOn() override { return note("op21"), true; }
    void setPreRollOn(bool on) override { note("op22(" + std::to_string(on) + ")"); }
    bool isPrecountOn() override { return note("op23"), true; }
    void setPrecountOn(bool on) override { note("op24(" + std::to_string(on) + ")"); }
    bool isPunchIn() override { return note("op25"), true; }
    void setPunchIn(bool on) override { note("op26(" + std::to_string(on) + ")"); }
    bool isPunchOut() override { return note("op27"), true; }
    void setPunchOut(bool on) override { note("op28(" + std::to_string(on) + ")"); }
    // Logs the lookup and hands out the pointer without adding a reference, unlike getValue, which
    // does the opposite on both counts. A null name is logged as "<null>" and replaced before the
    // lookup, because a std::string must not be built from null.
    FUnknown* findValue(const char* name) override
    {
        note(std::string("op29(") + (name ? name : "<null>") + ")");
        auto found = m_values.find(name ? name : "");
        return found == m_values.end() ? nullptr : static_cast<IValue2*>(found->second.get());
    }

    // Leaves no log entry, so polling the position does not disturb an expected sequence. The
    // value is atomic and can be changed by setDisplayPosition while another thread reads it.
    double getDisplayPosition() override { return m_displayPosition.load(); }
    void addDisplay(IHostTransportDisplay* display) override
    {
        // The list and the log change under one lock. The entry is pushed directly because note()
        // takes the same non-recursive mutex and must not be called while it is held.
        std::lock_guard locked(m_lock);
        // Only the raw pointer is kept, with no reference taken, so the display has to stay alive
        // for as long as a test uses it from displays().
        m_displays.push_back(display);
        m_log.push_back("addDisplay");
    }
    void removeDisplay(IHostTransportDisplay* display) override
    {
        std::lock_guard locked(m_lock);
        // Erases every equal entry, so a display added twice is gone after one removal. The log
        // entry is written even if the display was not in the list.
        std::erase(m_displays, display);
        m_log.push_back("removeDisplay");
    }
    void addSlave(IHostTransportSlave* slave) override
    {
        std::lock_guard locked(m_lock);
        m_slaves.push_back(slave);
        m_log.push_back("addSlave");
    }
    void removeSlave(IHostTransportSlave* slave) override
    {
        std::lock_guard locked(m_lock);
        std::erase(m_slaves, slave);
        m_log.push_back("removeSlave");
    }

    IValue2* getValue(const char* name) override
    {
        auto found = m_values.find(name ? name : "");
        if (found == m_values.end())
            return nullptr;
        // The reference added here belongs to the caller, who must release it; the map keeps its
        // own.
        found->second->addRef();
        return found->second.get();
    }

    // An unknown name throws std::out_of_range, so a misspelt name fails the test at once instead
    // of creating an entry.
    [[nodiscard]] PluginTest::FakeHostValue& value(const std::string& name) { return *m_values.at(name); }
    // Returns a copy made under the lock, so the test can compare it while other threads go on
    // logging.
    [[nodiscard]] std::vector<std::string> log() const
    {
        std::lock_guard locked(m_lock);
        return m_log;
    }
    void clearLog()
    {
        std::lock_guard locked(m_lock);
        m_log.clear();
    }
    [[nodiscard]] std::vector<IHostTransportSlave*> slaves() const
    {
        std::lock_guard locked(m_lock);
        return m_slaves;
    }
    [[nodiscard]] std::vector<IHostTransportDisplay*> displays() const
    {
        std::lock_guard locked(m_lock);
        return m_displays;
    }
    void setDisplayPosition(double position) { m_displayPosition.store(position); }
    // References others hold.
    [[nodiscard]] std::uint32_t referencesHeld() const { return m_count.load() - 1; }

    // Clear one of these to act as a host without that interface. They are plain bools read by
    // queryInterface, so set them before another thread can query.
    bool offersObservers = true;
    bool offersContainer = true;

private:
    void note(std::string entry)
    {
        std::lock_guard locked(m_lock);
        m_log.push_back(std::move(entry));
    }

    std::atomic<std::uint32_t> m_count { 1 };
    // Guards the log and the two listener lists, and is mutable so that the const readers can lock
    // it. m_values needs no lock for lookups, since the map is filled in the constructor and not
    // altered afterwards.
    mutable std::mutex m_lock;
    std::vector<std::string> m_log;
    std::map<std::string, IPtr<PluginTest::FakeHostValue>> m_values;
    std::vector<IHostTransportSlave*> m_slaves;
    std::vector<IHostTransportDisplay*> m_displays;
    std::atomic<double> m_displayPosition { 0.0 };
};

// The host's class maker: its update handler and its transport (when offered).
class TransportClasses final : public IHostClasses {
public:
    // A null transport is allowed: createInstance then answers kResultFalse for the transport
    // class, as a host that offers none.
    explicit TransportClasses(FakeHostTransport* transport)
        : m_transport(transport)
    { }
    ~TransportClasses() { m_updateHandler->release(); }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IHostClasses::iid)) {
            *object = static_cast<IHostClasses*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Fixed answers, since the object's lifetime does not depend on counting; this is also why
    // queryInterface hands out the pointer without a call to addRef.
    std::uint32_t addRef() override { return 2; }
    std::uint32_t release() override { return 1; } // lives on the test's stack
    // Clears the out pointer first and derives the result from it at the end, so an unknown class
    // leaves null and kResultFalse.
    [[nodiscard]] ResultCode createInstance(const TUID& classId, FUnknown** object) override
    {
        *object = nullptr;
        if (iidEqual(classId, IHostTransport::kClassId) && m_transport) {
            // The new reference is the caller's and shows up in the transport's referencesHeld
            // until it is released. Repeated requests give the same transport, not a fresh one.
            m_transport->addRef();
            *object = static_cast<IHostTransport*>(m_transport);
        } else if (iidEqual(classId, IUpdateHandler::iid)) {
            m_updateHandler->addRef();
            *object = m_updateHandler;
        }
        return *object ? kResultOk : kResultFalse;
    }

    [[nodiscard]] PluginTest::FakeUpdateHandler& updateHandler() { return *m_updateHandler; }

private:
    FakeHostTransport* m_transport;
    PluginTest::FakeUpdateHandler* m_updateHandler = new PluginTest::FakeUpdateHandler;
};

inline std::string narrowText(CmString* text)
{
    if (!text)
        return "<null>";
    // Converts a copy, so the caller's text keeps its own encoding. The result becomes a
    // std::string before the copy is destroyed; a failed conversion gives an empty string,
    // distinct from "<null>" for a null pointer.
    String copy(static_cast<const String&>(*text));
    return copy.convertTo8Bit(CodePage::UTF8) && copy.text8() ? copy.text8() : "";
}

// A client's slave: writes each call as "METHOD" or "METHOD(ARGS)" ("2(2)", "5(1)").
class RecordingSlave final : public FObject, public RemoteVUX::ITransportSlave {
public:
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // The slave interface is tried first; other interface IDs are left to FObject.
        if (answerQuery<RemoteVUX::ITransportSlave>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    DECLARE_FOBJECT_REFCOUNT(FObject)

    void transportStarted() override { note("0"); }
    void transportStopped() override { note("1"); }
    void transportLocated(double position) override { note("2(" + hostNumber(position) + ")"); }
    void loopChanged(double start, double end, double position) override
    {
        // The order is start, end, position: loopChanged(1, 2.5, 7.5) is recorded as
        // "3(1,2.5,7.5)".
        note("3(" + hostNumber(start) + "," + hostNumber(end) + "," + hostNumber(position) + ")");
    }
    void cycleJumped() override { note("4"); }
    void cycleChanged(bool on) override { note("5(" + std::to_string(on) + ")"); }
    void recordChanged(bool on) override { note("6(" + std::to_string(on) + ")"); }
    void preRollChanged(bool on) override { note("7(" + std::to_string(on) + ")"); }
    void metronomeChanged(bool on) override { note("8(" + std::to_string(on) + ")"); }
    void precountChanged(bool on) override { note("9(" + std::to_string(on) + ")"); }

    [[nodiscard]] std::vector<std::string> calls() const
    {
        std::lock_guard locked(m_lock);
        return m_calls;
    }

private:
    // The entry is built by the caller before the lock is taken, so the mutex is held only for the
    // append.
    void note(std::string call)
    {
        std::lock_guard locked(m_lock);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// A client's display: keeps each push as "POSITION TIME TIME2".
class RecordingDisplay final : public FObject, public RemoteVUX::ITransportDisplay {
public:
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<RemoteVUX::ITransportDisplay>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    DECLARE_FOBJECT_REFCOUNT(FObject)

    void showTime(CmString* time, CmString* time2, double position) override
    {
        std::lock_guard locked(m_lock);
        // The texts are copied into the entry during the call, so no pointer to them is kept. A
        // push at 1.5 with the text "2.50" and no second text becomes "1.5 2.50 <null>".
        m_pushes.push_back(hostNumber(position) + " " + narrowText(time) + " " + narrowText(time2));
    }
    [[nodiscard]] std::vector<std::string> pushes() const
    {
        std::lock_guard locked(m_lock);
        return m_pushes;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_pushes;
};

} // namespace TransportTest
