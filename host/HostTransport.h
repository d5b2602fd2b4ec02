#pragma once

#include "host/HostOperations.h"
#include "host/HostValueParts.h"
#include "host/RefCounted.h"
#include "objects/IValue2.h"
#include "plugin/hostapi/IHostTime.h"
#include "plugin/hostapi/IHostTransport.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IUpdateHandler;
class HostTransport;

// One named value of the host's transport: a switch (0 or 1) or the position ("time", which also
// answers the host time interface, and "time2"). Its state lives in the transport; setting it sets
// the transport. Changes are told to its dependents at the host's update handler on the main run
// loop, at most one telling waiting at a time.
//
// Threads: any.
class TransportValue final : public IValue2, public IHostTime {
public:
    enum class Kind { Switch, Time, Bars };

    TransportValue(HostTransport& transport, Kind kind, std::int32_t index, IUpdateHandler* updateHandler);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    void getText(char16_t* text) override;
    void setText(const char16_t* text) override;
    [[nodiscard]] std::int32_t getValue() override;
    void setValue(std::int32_t value) override;
    [[nodiscard]] std::int32_t getMin() override;
    [[nodiscard]] std::int32_t getMax() override;
    void setTarget(IValueChangeReceiver* receiver, std::int32_t tag) override;
    [[nodiscard]] std::int32_t getType() override { return m_kind == Kind::Switch ? kInteger : kFloat; }
    [[nodiscard]] std::int32_t getTag() override;
    void enableNotifications(bool enable) override;
    void setStateFlag(bool) override { }
    [[nodiscard]] bool getStateFlag() override { return true; }
    void edit(bool) override { }
    [[nodiscard]] bool isEditing() override { return false; }
    void getTextBuffer(char16_t* buffer, std::int32_t* size) override;
    void setTextEx(const char16_t* text, bool notifyTarget) override;
    void setValueEx(std::int32_t value, bool notify) override;
    void setMin(std::int32_t) override { }
    void setMax(std::int32_t maximum) override { setMaxFloat(static_cast<float>(maximum)); }
    [[nodiscard]] float getValueFloat() override;
    void setValueFloat(float value, bool notify) override;
    [[nodiscard]] float getMinFloat() override { return 0.0f; }
    [[nodiscard]] float getMaxFloat() override;
    void setMinFloat(float) override { }
    void setMaxFloat(float maximum) override;
    [[nodiscard]] float getNormalized() override;
    void setNormalized(float normalized, bool notify) override;
    [[nodiscard]] FUnknown* getTarget() override;
    bool resetToDefault() override { return false; }
    void setDefaultFloat(float) override { }
    [[nodiscard]] bool getDefaultFloat(float*) override { return false; }
    [[nodiscard]] bool getOption(std::int32_t) override { return false; }
    void setOption(std::int32_t, bool) override { }

    // The host time interface ("time" only answers it).
    void setTime(bool notify, double time) override;
    [[nodiscard]] double getTime() override;

    // The value's text ("0:02.500", "2.1.1", "1").
    [[nodiscard]] std::string text();
    // Tells the dependents on the main run loop, unless a telling already waits.
    void tellLater();

private:
    friend class HostTransport;
    ~TransportValue();
    [[nodiscard]] double read();
    void write(double value, bool notifyReceiver);

    RefCounted m_refs;
    // The transport, until it goes (a value a client holds may outlive it): then null.
    std::atomic<HostTransport*> m_transport;
    const Kind m_kind;
    const std::int32_t m_index;
    ValueRecipients m_recipients;
    std::mutex m_lock;
    float m_maximum;
    std::atomic<bool> m_tellWaiting = false;
};

// The host's transport (see HostOperations.h for what each operation means). Its engine thread
// moves the position while playing, every kEngineStepMs, and is the only thread that calls the
// registered slaves and displays: the operations queue their notices for it. Taking a slave or a
// display back waits for a call in progress, so that nothing is called after it was given up.
//
// Threads: any. Lock order: the state lock is never held while a slave or display is called; the
// observer lock is held around those calls.
class HostTransport final : public IHostTransport, public IHostTransportObservers, public IHostValueContainer {
public:
    static constexpr std::int32_t kEngineStepMs = HostOperations::kTransportStepMs;
    static constexpr std::array<const char*, 5> kSwitchNames { "cycle", "record", "preRoll", "metronomeOn",
        "precountOn" };
    enum Switch : std::int32_t { kCycle = 0, kRecord, kPreRoll, kMetronome, kPrecount };

    explicit HostTransport(IUpdateHandler* updateHandler);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    bool start() override;
    bool stop() override;
    [[nodiscard]] bool isPlaying() override;
    bool record(bool on) override;
    [[nodiscard]] bool isRecording() override { return getSwitch(kRecord); }
    [[nodiscard]] double getPosition() override;
    void setPosition(double position) override;
    [[nodiscard]] double getLoopStart() override;
    void setLoopStart(double position) override;
    void setLoop(double start, double end) override;
    [[nodiscard]] double getLoopEnd() override;
    [[nodiscard]] double getLength() override { return kLength; }
    void setCycle(bool on) override { setSwitch(kCycle, on); }
    [[nodiscard]] bool isCycle() override { return getSwitch(kCycle); }
    [[nodiscard]] double getTempo() override;
    void setTempo(double tempo) override;
    [[nodiscard]] bool isMetronomeOn() override { return getSwitch(kMetronome); }
    void setMetronomeOn(bool on) override { setSwitch(kMetronome, on); }
    [[nodiscard]] double getPreRollTime() override;
    void setPreRollTime(double seconds) override;
    [[nodiscard]] bool isPreRollOn() override { return getSwitch(kPreRoll); }
    void setPreRollOn(bool on) override { setSwitch(kPreRoll, on); }
    [[nodiscard]] bool isPrecountOn() override { return getSwitch(kPrecount); }
    void setPrecountOn(bool on) override { setSwitch(kPrecount, on); }
    [[nodiscard]] bool isPunchIn() override;
    void setPunchIn(bool on) override;
    [[nodiscard]] bool isPunchOut() override;
    void setPunchOut(bool on) override;
    [[nodiscard]] FUnknown* findValue(const char* name) override;

    [[nodiscard]] double getDisplayPosition() override;
    void addDisplay(IHostTransportDisplay* display) override;
    void removeDisplay(IHostTransportDisplay* display) override;
    void addSlave(IHostTransportSlave* slave) override;
    void removeSlave(IHostTransportSlave* slave) override;

    [[nodiscard]] IValue2* getValue(const char* name) override;

    [[nodiscard]] bool getSwitch(std::int32_t index);
    void setSwitch(std::int32_t index, bool on);

    // The console's view: the registered slaves' values and the number of displays.
    [[nodiscard]] std::vector<double> slaveValues();
    [[nodiscard]] std::size_t countDisplays();
    // "M:SS.mmm" and "bar.beat.sixteenth" (4/4 at the tempo) of a position.
    [[nodiscard]] static std::string timeText(double position);
    [[nodiscard]] static std::string barsText(double position, double tempo);

    // Ends the engine thread (the destructor does it too); the transport answers on, standing still.
    void shutDown();

private:
    static constexpr double kLength = HostOperations::kTransportLength;
    enum class NoticeKind { Started, Stopped, Located, Loop };
    struct Notice {
        NoticeKind kind;
        double first = 0.0;
        double second = 0.0;
        double third = 0.0;
    };

    ~HostTransport();
    void run();
    void queue(Notice notice);
    void positionChanged();

    RefCounted m_refs;
    IUpdateHandler* const m_updateHandler; // one reference held
    std::array<TransportValue*, 7> m_values {}; // the five switches, "time" and "time2"; one reference each

    std::mutex m_lock; // the state
    bool m_playing = false;
    double m_position = 0.0;
    double m_loopStart = 0.0;
    double m_loopEnd = 4.0;
    double m_tempo = 120.0;
    double m_preRollTime = 1.0;
    bool m_punchIn = false;
    bool m_punchOut = false;
    std::array<bool, 5> m_switches {};
    std::vector<Notice> m_notices;
    bool m_ending = false;
    std::condition_variable m_wake;

    std::mutex m_observerLock; // the registrations, and every call to them
    std::vector<IHostTransportSlave*> m_slaves;
    std::vector<IHostTransportDisplay*> m_displays;
    double m_shownPosition = -1.0; // what the displays were told last (the engine thread)

    std::thread m_engine;
};
