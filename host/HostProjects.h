#pragma once

#include "core/base/IUpdateHandler.h"
#include "host/HostProjectObjects.h"
#include "host/HostTracks.h"
#include "host/RefCounted.h"
#include "project/hostapi/IHostProject.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The stand-in host's projects: each has a name, a project-object side with two tracks ("P1.t1",
// "P1.t2"), a tempo track ("P1.tempo") and a marker track ("P1.markers"), the six scratch
// operations (each logged) and contexts.
// The project information lists them, names the active one and tells its sinks of projects that
// come, go or become active.
//
// Threads: the console changes the list on the main thread and tells the sinks there; the plug-in
// asks from any thread.
class HostProject final : public IHostProject {
public:
    explicit HostProject(std::string name);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    [[nodiscard]] const std::string& getName() const { return m_name; }
    // The project-object side (the project ID answers this project).
    [[nodiscard]] HostProjectObject& object() { return *m_object.get(); }
    // The object of the project with the title (the project itself for its own name), or null.
    [[nodiscard]] HostProjectObject* findObject(const std::string& title);

    // Where the scratch operations are logged ("project P1: writeDouble 0.25"); empty: nowhere.
    void setLog(std::function<void(const std::string&)> log);
    [[nodiscard]] HostTempoTrack& tempoTrack() { return *m_tempoTrack.get(); }
    [[nodiscard]] HostMarkerTrack& markerTrack() { return *m_markerTrack.get(); }

    // What the plug-in did.
    [[nodiscard]] double writtenDouble() const { return m_value.load(); }
    [[nodiscard]] std::int32_t triggerCount() const { return m_triggers.load(); }
    [[nodiscard]] std::u16string lastText() const;
    [[nodiscard]] std::int32_t contextCalls() const { return m_contextCalls.load(); }
    // getContext calls that came on another thread than the main thread.
    [[nodiscard]] std::int32_t contextCallsOffMain() const { return m_contextOffMain.load(); }

    // IHostProject
    [[nodiscard]] double readDouble() override;
    void writeDouble(double value) override;
    void trigger() override;
    void sendText(const char16_t* text) override;
    [[nodiscard]] float readFloat() override;
    [[nodiscard]] std::int32_t readInteger() override;
    void hostOperation7() override { }
    void hostOperation8() override { }
    void hostOperation9() override { }
    [[nodiscard]] FUnknown* getMarkerTrack() override;
    [[nodiscard]] FUnknown* getTempoTrack() override;
    void hostOperation12() override { }
    void hostOperation13() override { }
    [[nodiscard]] IHostProjectContext* getContext(IHostProjectObject* object) override;

private:
    ~HostProject();
    void log(const std::string& line);

    RefCounted m_refs;
    std::string m_name;
    HostRef<HostProjectObject> m_object;
    HostRef<HostProjectContext> m_context;
    HostRef<HostTempoTrack> m_tempoTrack;
    HostRef<HostMarkerTrack> m_markerTrack;
    std::atomic<double> m_value { 0.0 };
    std::atomic<std::int32_t> m_triggers { 0 };
    std::atomic<std::int32_t> m_contextCalls { 0 };
    std::atomic<std::int32_t> m_contextOffMain { 0 };
    mutable std::mutex m_lock;
    std::u16string m_lastText;
    std::vector<std::pair<IHostProjectObject*, HostRef<IHostProjectContext>>> m_objectContexts;
    std::function<void(const std::string&)> m_log;
};

class HostProjectInformation final : public IHostProjectInformation {
public:
    // Changes of projects are told through the update handler (borrowed; null: not told).
    explicit HostProjectInformation(IUpdateHandler* updateHandler);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    // The console's operations; each answers the line to print.
    // A new project (not active), told to the sinks as added.
    std::string add(const std::string& name);
    // The project becomes the active one; the one before is told deactivated first.
    std::string activate(const std::string& name);
    // The project goes; an active project is no longer active (the sinks hear only the removal).
    std::string remove(const std::string& name);
    // Marks the object changed (flags 1) and tells the project's change.
    std::string touch(const std::string& name);
    // "projects: 2, active P1, sinks 1".
    [[nodiscard]] std::string status() const;

    // The project of the name, or null.
    [[nodiscard]] HostRef<HostProject> find(const std::string& name) const;
    void setLog(std::function<void(const std::string&)> log);
    [[nodiscard]] std::size_t sinkCount() const;

    // IHostProjectInformation
    [[nodiscard]] std::int32_t getProjectCount() override;
    [[nodiscard]] IHostProject* getProject(std::int32_t index) override;
    [[nodiscard]] IHostProject* getActiveProject() override;
    ResultCode addNotification(IHostProjectNotification* sink) override;
    ResultCode removeNotification(IHostProjectNotification* sink) override;

    // A project a test made, entered like one the console adds (a reference added).
    void enter(HostProject* project);

private:
    ~HostProjectInformation();
    // The sinks as they are now, each with a reference.
    [[nodiscard]] std::vector<HostRef<IHostProjectNotification>> sinks() const;

    RefCounted m_refs;
    IUpdateHandler* m_updateHandler = nullptr;
    mutable std::mutex m_lock;
    std::vector<HostRef<HostProject>> m_projects;
    HostRef<HostProject> m_active;
    std::vector<IHostProjectNotification*> m_sinks;
    std::function<void(const std::string&)> m_log;
};

// The optional converter: serves the projects whose name it accepts and answers value * 2 + 1.
class HostProjectConverter final : public IHostProjectConverter {
public:
    // accepts: whether a project of the name is served.
    explicit HostProjectConverter(std::function<bool(const std::string&)> accepts);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    [[nodiscard]] bool bind(IHostProject* project) override;
    [[nodiscard]] double convert(double value, std::int32_t mode) override;

private:
    ~HostProjectConverter() = default;

    RefCounted m_refs;
    std::function<bool(const std::string&)> m_accepts;
};
