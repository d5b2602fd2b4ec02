#pragma once

#include "core/base/FUnknown.h"
#include "project/hostapi/IHostProjectObject.h"

#include <cstdint>

// The host's projects as the project adapters call them. The IDs are the host's; the operations
// are numbered after the three of FUnknown, and the ones the adapters never call keep their slots
// under plain names. Objects handed back without a note are borrowed: valid while the object that
// gave them lives.
//
// Threads: the host answers on any thread; its notices come on its main thread.

// One open project. Its project-object side (IHostProjectObject) is queried from it.
class IHostProject : public FUnknown {
public:
    static constexpr FUID iid = HostProjectIds::kProject;

    // 1 to 6: the project's plain values and actions.
    [[nodiscard]] virtual double readDouble() = 0;
    virtual void writeDouble(double value) = 0;
    virtual void trigger() = 0;
    // The text is UTF-16, borrowed for the call.
    virtual void sendText(const char16_t* text) = 0;
    [[nodiscard]] virtual float readFloat() = 0;
    [[nodiscard]] virtual std::int32_t readInteger() = 0;
    virtual void hostOperation7() = 0;
    virtual void hostOperation8() = 0;
    virtual void hostOperation9() = 0;
    // 10, 11: the marker track and the tempo track, or null.
    [[nodiscard]] virtual FUnknown* getMarkerTrack() = 0;
    [[nodiscard]] virtual FUnknown* getTempoTrack() = 0;
    virtual void hostOperation12() = 0;
    virtual void hostOperation13() = 0;
    // 14: the context of one of the project's objects (null: the project's own), or null.
    [[nodiscard]] virtual IHostProjectContext* getContext(IHostProjectObject* object) = 0;

protected:
    ~IHostProject() = default;
};

// The sink of the host's project notices; the plug-in implements it.
class IHostProjectNotification : public FUnknown {
public:
    static constexpr FUID iid { 0x98F69AC5, 0x578D4A22, 0xB8E02781, 0xC06CFF25 };

    // 1 to 4: the project (borrowed for the call).
    virtual void projectActivated(IHostProject* project) = 0;
    virtual void projectDeactivated(IHostProject* project) = 0;
    virtual void projectAdded(IHostProject* project) = 0;
    virtual void projectRemoved(IHostProject* project) = 0;
    // 5: nothing the plug-in uses; it answers 0.
    [[nodiscard]] virtual std::int32_t hostOperation5() = 0;

protected:
    ~IHostProjectNotification() = default;
};

// The host's list of open projects, made through IHostClasses with its ID as class ID.
class IHostProjectInformation : public FUnknown {
public:
    static constexpr FUID iid { 0x3D7C2813, 0x8ABF4AAE, 0xA23A11BF, 0x37214C36 };

    // 1, 2: how many projects are open and one of them (not referenced for the caller), or null.
    [[nodiscard]] virtual std::int32_t getProjectCount() = 0;
    [[nodiscard]] virtual IHostProject* getProject(std::int32_t index) = 0;
    // 3: the active project (not referenced for the caller), or null.
    [[nodiscard]] virtual IHostProject* getActiveProject() = 0;
    // 4, 5: the sinks the host tells (borrowed; removed before they go).
    virtual ResultCode addNotification(IHostProjectNotification* sink) = 0;
    virtual ResultCode removeNotification(IHostProjectNotification* sink) = 0;

protected:
    ~IHostProjectInformation() = default;
};

// A value converter for one project, made through IHostClasses with its class ID (which is also the
// ID it answers).
class IHostProjectConverter : public FUnknown {
public:
    static constexpr FUID iid { 0xD21CAFC5, 0xEEEE4D5C, 0x85B964CC, 0xE0D39E3E };

    // 1: whether the converter serves the project (borrowed).
    [[nodiscard]] virtual bool bind(IHostProject* project) = 0;
    // 2: the converted value; the plug-in passes 0 as second argument.
    [[nodiscard]] virtual double convert(double value, std::int32_t mode) = 0;

protected:
    ~IHostProjectConverter() = default;
};
