#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IValue2;

// The host's transport: play, stop, the position and the switches around them. The host makes it
// through IHostClasses for the class ID kClassId (one reference for the caller). Positions and
// times are in seconds; the meaning of each operation is the host's (the stand-in host writes its
// own in host/HostOperations.h). The remote transport interface forwards its methods 0 to 27 to the
// operations 1 to 28 here, in this order, with the same arguments and results.
class IHostTransport : public FUnknown {
public:
    static constexpr FUID iid { 0x7E64890C, 0xFA5C4ECB, 0xB37AD806, 0x65A86C99 };
    static constexpr FUID kClassId = iid;

    virtual bool start() = 0; // 1
    virtual bool stop() = 0; // 2
    [[nodiscard]] virtual bool isPlaying() = 0; // 3
    virtual bool record(bool on) = 0; // 4
    [[nodiscard]] virtual bool isRecording() = 0; // 5
    [[nodiscard]] virtual double getPosition() = 0; // 6
    virtual void setPosition(double position) = 0; // 7
    [[nodiscard]] virtual double getLoopStart() = 0; // 8
    virtual void setLoopStart(double position) = 0; // 9
    virtual void setLoop(double start, double end) = 0; // 10
    [[nodiscard]] virtual double getLoopEnd() = 0; // 11
    [[nodiscard]] virtual double getLength() = 0; // 12
    virtual void setCycle(bool on) = 0; // 13
    [[nodiscard]] virtual bool isCycle() = 0; // 14
    [[nodiscard]] virtual double getTempo() = 0; // 15
    virtual void setTempo(double tempo) = 0; // 16
    [[nodiscard]] virtual bool isMetronomeOn() = 0; // 17
    virtual void setMetronomeOn(bool on) = 0; // 18
    [[nodiscard]] virtual double getPreRollTime() = 0; // 19
    virtual void setPreRollTime(double seconds) = 0; // 20
    [[nodiscard]] virtual bool isPreRollOn() = 0; // 21
    virtual void setPreRollOn(bool on) = 0; // 22
    [[nodiscard]] virtual bool isPrecountOn() = 0; // 23
    virtual void setPrecountOn(bool on) = 0; // 24
    [[nodiscard]] virtual bool isPunchIn() = 0; // 25
    virtual void setPunchIn(bool on) = 0; // 26
    [[nodiscard]] virtual bool isPunchOut() = 0; // 27
    virtual void setPunchOut(bool on) = 0; // 28
    // 29: the transport value of that name (8-bit text), borrowed (no reference for the caller),
    // or null.
    [[nodiscard]] virtual FUnknown* findValue(const char* name) = 0;

protected:
    ~IHostTransport() = default;
};

// What the host tells a transport slave, on a thread of its own. Not an FUnknown: the host holds
// the pointer it is given until it is taken back (IHostTransportObservers::removeSlave), and calls
// nothing of it afterwards.
class IHostTransportSlave {
public:
    virtual void transportStarted() = 0; // 1
    virtual void transportStopped() = 0; // 2
    virtual void transportLocated(double position) = 0; // 3
    virtual void loopChanged(double start, double end, double position) = 0; // 4
    virtual void cycleJumped() = 0; // 5
    // 6: the value the slave was registered with.
    [[nodiscard]] virtual double getRegistrationValue() = 0;

protected:
    ~IHostTransportSlave() = default;
};

// What the host tells a transport display: the position shown, on a thread of its own. Held and
// given up as a slave is.
class IHostTransportDisplay {
public:
    virtual void displayPosition(double position) = 0; // 1

protected:
    ~IHostTransportDisplay() = default;
};

// The transport's observers, queried on the host transport. The operations the plug-in does not
// use answer kNotImplemented, 0.0 or nothing.
class IHostTransportObservers : public FUnknown {
public:
    static constexpr FUID iid { 0x83BC6171, 0x49704695, 0x9122F1C5, 0xB31AC4FA };

    virtual ResultCode hostOperation1() { return kNotImplemented; }
    virtual ResultCode hostOperation2() { return kNotImplemented; }
    virtual ResultCode hostOperation3() { return kNotImplemented; }
    virtual ResultCode hostOperation4() { return kNotImplemented; }
    virtual ResultCode hostOperation5() { return kNotImplemented; }
    virtual ResultCode hostOperation6() { return kNotImplemented; }
    virtual ResultCode hostOperation7() { return kNotImplemented; }
    // 8: the position the displays show now.
    [[nodiscard]] virtual double getDisplayPosition() = 0;
    virtual ResultCode hostOperation9() { return kNotImplemented; }
    virtual ResultCode hostOperation10() { return kNotImplemented; }
    virtual ResultCode hostOperation11() { return kNotImplemented; }
    virtual ResultCode hostOperation12() { return kNotImplemented; }
    virtual ResultCode hostOperation13() { return kNotImplemented; }
    virtual ResultCode hostOperation14() { return kNotImplemented; }
    virtual ResultCode hostOperation15() { return kNotImplemented; }
    virtual ResultCode hostOperation16() { return kNotImplemented; }
    virtual ResultCode hostOperation17() { return kNotImplemented; }
    virtual ResultCode hostOperation18() { return kNotImplemented; }
    virtual ResultCode hostOperation19() { return kNotImplemented; }
    virtual ResultCode hostOperation20() { return kNotImplemented; }
    virtual ResultCode hostOperation21() { return kNotImplemented; }
    virtual ResultCode hostOperation22() { return kNotImplemented; }
    virtual ResultCode hostOperation23() { return kNotImplemented; }
    virtual ResultCode hostOperation24() { return kNotImplemented; }
    virtual ResultCode hostOperation25() { return kNotImplemented; }
    virtual ResultCode hostOperation26() { return kNotImplemented; }
    virtual ResultCode hostOperation27() { return kNotImplemented; }
    virtual ResultCode hostOperation28() { return kNotImplemented; }
    virtual ResultCode hostOperation29() { return kNotImplemented; }
    // 30, 31: a display is added (the host starts calling it) and taken back (once this returns,
    // the host calls it no more).
    virtual void addDisplay(IHostTransportDisplay* display) = 0;
    virtual void removeDisplay(IHostTransportDisplay* display) = 0;
    // 32, 33: the same for a slave.
    virtual void addSlave(IHostTransportSlave* slave) = 0;
    virtual void removeSlave(IHostTransportSlave* slave) = 0;

protected:
    ~IHostTransportObservers() = default;
};

// The transport's named values ("cycle", "record", "preRoll", "metronomeOn", "precountOn", "time",
// "time2"), queried on the observers object.
class IHostValueContainer : public FUnknown {
public:
    static constexpr FUID iid { 0xAA9BD1AE, 0x0EF94229, 0xB79F96F0, 0xA9BB031D };

    virtual ResultCode hostOperation1() { return kNotImplemented; }
    virtual ResultCode hostOperation2() { return kNotImplemented; }
    virtual ResultCode hostOperation3() { return kNotImplemented; }
    virtual ResultCode hostOperation4() { return kNotImplemented; }
    virtual ResultCode hostOperation5() { return kNotImplemented; }
    // 6: the value of that name with one reference for the caller, or null.
    [[nodiscard]] virtual IValue2* getValue(const char* name) = 0;

protected:
    ~IHostValueContainer() = default;
};
