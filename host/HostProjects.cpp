/*
 * Keeps the host's list of open projects, tells registered sinks when a project is added,
 * activated or removed, and answers a plug-in's calls on each project. A console command changes
 * the list or the active project under the list's lock, releases it, and then calls the sinks on a
 * snapshot, so a sink may call back in. Each project pairs its own interface with a separately
 * counted object that carries its child tracks, and both point at each other until the project is
 * destroyed. Scratch calls store a value and write a log line, and a project's log is called with
 * no project lock held. Raw pointers answered by getters are borrowed, while those from
 * queryInterface carry a reference.
 */
#include "host/HostProjects.h"

#include "platform/MainRunLoop.h"

#include <algorithm>
#include <sstream>

namespace {

// answered must be a cast of object itself: the reference is added through object and later
// released through the pointer given out, so both have to share one count. out must not be null,
// because it is written on failure too.
template <typename Object> ResultCode answer(Object* object, FUnknown* answered, void** out)
{
    *out = answered;
    if (!answered)
        return kNoInterface;
    object->addRef();
    return kResultOk;
}

// UTF-16 to UTF-8 for the log (the host does not link the framework's text classes).
std::string utf8Of(const std::u16string& text)
{
    // Surrogate pairs are joined first and then written as one to four bytes; a lone surrogate
    // becomes U+FFFD, so the result is valid UTF-8 whatever the plug-in sent.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i in the sum
        // consumes the second half, which would otherwise be seen again as a lone surrogate. The i
        // + 1 test keeps a high half at the very end from reading past the text.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800) {
            // Example: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // Example: U+20AC gives E2 82 AC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // Example: U+1F600 gives F0 9F 98 80.
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// Each char becomes one UTF-16 unit with no decoding, so only ASCII keeps its meaning.
std::u16string wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

// --- HostProject -------------------------------------------------------------------------------

HostProject::HostProject(std::string name)
    : m_name(std::move(name))
    , m_object(HostRef<HostProjectObject>::adopt(new HostProjectObject))
{
    // The back pointer is raw and not counted: a counted one would form a cycle with m_object and
    // neither side would ever be freed. The destructor clears it.
    m_object->isProject = true;
    m_object->projectFace = static_cast<IHostProject*>(this);
    // Uses m_name, since the parameter has been moved from.
    m_object->title = wide(m_name);
    m_object->kinds = { "folder" };
    for (const char* suffix : { ".t1", ".t2" }) {
        auto track = HostRef<HostProjectObject>::adopt(new HostProjectObject);
        track->title = wide(m_name + suffix);
        track->kinds = { "audio", "track" };
        if (std::string(suffix) == ".t1")
            track->colour = 0x00123456; // no alpha: opaque
        // The child list holds HostRefs, so the track outlives this local reference.
        m_object->addChild(track.get());
    }
    m_tempoTrack = HostRef<HostTempoTrack>::adopt(new HostTempoTrack);
    m_tempoTrack->title = wide(m_name + ".tempo");
    m_object->addChild(m_tempoTrack.get());
    m_markerTrack = HostRef<HostMarkerTrack>::adopt(new HostMarkerTrack);
    m_markerTrack->title = wide(m_name + ".markers");
    m_object->addChild(m_markerTrack.get());
    // This is the context getContext answers for a null object.
    m_context = HostRef<HostProjectContext>::adopt(new HostProjectContext(m_object.get(), nullptr, 0.0));
}

// The cast names the interface whose FUnknown is answered. No reference is added: the pointer is
// good as long as the project holds the track.
FUnknown* HostProject::getTempoTrack()
{
    return static_cast<IHostTempoTrack*>(m_tempoTrack.get());
}

FUnknown* HostProject::getMarkerTrack()
{
    return static_cast<IHostMarkerTrack*>(m_markerTrack.get());
}

HostProject::~HostProject()
{
    // The project-object side may outlive the project in a plug-in's hands: from now on it is a
    // plain object.
    m_object->projectFace = nullptr;
    m_object->isProject = false;
}

ResultCode HostProject::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostProject::iid.bytes()))
        return answer(this, static_cast<IHostProject*>(this), object);
    // These IDs are answered by the inner object, so the caller's reference keeps that object
    // alive and not the project.
    if (sameId(iid, IHostProjectObject::iid.bytes()) || sameId(iid, IHostColorObject::iid.bytes()))
        return m_object->queryInterface(iid, object);
    *object = nullptr;
    return kNoInterface;
}

// The destructor is private, so the delete has to come from a member. The return value comes from
// the counter because the project may be gone by then.
std::uint32_t HostProject::release()
{
    return m_refs.release([this] { delete this; });
}

// Looks only at the direct children and answers the first match as a borrowed pointer. "P1" gives
// the project object itself, "P1.tempo" the tempo track.
HostProjectObject* HostProject::findObject(const std::string& title)
{
    if (title == m_name)
        return m_object.get();
    const std::u16string wanted = wide(title);
    for (const HostRef<HostProjectObject>& child : m_object->children())
        if (child->title == wanted)
            return child.get();
    return nullptr;
}

void HostProject::setLog(std::function<void(const std::string&)> log)
{
    std::lock_guard locked(m_lock);
    m_log = std::move(log);
}

// Copies the function under the lock and calls it after unlocking, so that it may call setLog or
// lastText itself. Callers must not hold m_lock, which is not recursive.
void HostProject::log(const std::string& line)
{
    std::function<void(const std::string&)> log;
    {
        std::lock_guard locked(m_lock);
        log = m_log;
    }
    if (log)
        log("project " + m_name + ": " + line);
}

std::u16string HostProject::lastText() const
{
    std::lock_guard locked(m_lock);
    return m_lastText;
}

double HostProject::readDouble()
{
    // Loaded once, so the logged and the returned value agree even if another thread writes in
    // between. The stream prints six significant digits: 0.123456789 is logged as 0.123457 but
    // returned in full.
    const double value = m_value.load();
    std::ostringstream line;
    line << "readDouble " << value;
    log(line.str());
    return value;
}

void HostProject::writeDouble(double value)
{
    m_value.store(value);
    std::ostringstream line;
    line << "writeDouble " << value;
    log(line.str());
}

void HostProject::trigger()
{
    ++m_triggers;
    log("trigger");
}

void HostProject::sendText(const char16_t* text)
{
    // Null counts as empty text and still replaces the last text.
    std::u16string received = text ? std::u16string(text) : std::u16string();
    {
        std::lock_guard locked(m_lock);
        m_lastText = received;
    }
    // Outside the block above, because log takes the same lock.
    log("sendText \"" + utf8Of(received) + "\"");
}

float HostProject::readFloat()
{
    // Narrows the value that writeDouble stored; there is no separate float.
    const auto value = static_cast<float>(m_value.load());
    std::ostringstream line;
    line << "readFloat " << value;
    log(line.str());
    return value;
}

// Answers how often trigger was called: 3 after three calls.
std::int32_t HostProject::readInteger()
{
    const auto value = m_triggers.load();
    log("readInteger " + std::to_string(value));
    return value;
}

// A call from another thread is counted and logged but still answered. That log line has to come
// before m_lock is taken below.
IHostProjectContext* HostProject::getContext(IHostProjectObject* object)
{
    ++m_contextCalls;
    if (!Platform::MainRunLoop::instance().isMainThread()) {
        ++m_contextOffMain;
        log("getContext called off the main thread");
    }
    // Needs no lock, as m_context is set only in the constructor.
    if (!object)
        return m_context.get();
    // Handed out without a reference: the project keeps one context per object it was asked for.
    std::lock_guard locked(m_lock);
    // Objects are matched by address, so asking again for the same one gives the same context.
    for (auto& [known, context] : m_objectContexts)
        if (known == object)
            return context.get();
    // Runs with m_lock held, so two threads asking for the same object cannot both make a context.
    // A null answer is not stored, and the next call tries again.
    auto made = HostRef<IHostProjectContext>::adopt(m_context->getContextFor(object));
    if (!made)
        return nullptr;
    // The stored reference is what keeps the returned raw pointer valid after made goes out of
    // scope.
    m_objectContexts.emplace_back(object, made);
    return made.get();
}

// --- HostProjectInformation ----------------------------------------------------------------------

HostProjectInformation::HostProjectInformation(IUpdateHandler* updateHandler)
    : m_updateHandler(updateHandler)
{
    // Starts with one project, already active. The list and m_active each hold a reference, so
    // removal has to clear both.
    auto first = HostRef<HostProject>::adopt(new HostProject("P1"));
    m_projects.push_back(first);
    m_active = first;
}

HostProjectInformation::~HostProjectInformation() = default;

ResultCode HostProjectInformation::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostProjectInformation::iid.bytes()))
        return answer(this, static_cast<IHostProjectInformation*>(this), object);
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t HostProjectInformation::release()
{
    return m_refs.release([this] { delete this; });
}

void HostProjectInformation::setLog(std::function<void(const std::string&)> log)
{
    std::vector<HostRef<HostProject>> projects;
    {
        // The function is stored and the list copied under one lock; projects entered later get
        // m_log from enter. The projects are then set from the copy with the lock free.
        std::lock_guard locked(m_lock);
        m_log = log;
        projects = m_projects;
    }
    for (HostRef<HostProject>& project : projects)
        project->setLog(log);
}

// m_sinks holds plain pointers; addRef followed by adopt gives each copy one balanced reference.
// As callers walk a copy, a sink may add or remove sinks during a call, but one removed that way
// is still told of the current change.
std::vector<HostRef<IHostProjectNotification>> HostProjectInformation::sinks() const
{
    std::vector<HostRef<IHostProjectNotification>> held;
    std::lock_guard locked(m_lock);
    for (IHostProjectNotification* sink : m_sinks) {
        sink->addRef();
        held.push_back(HostRef<IHostProjectNotification>::adopt(sink));
    }
    return held;
}

std::size_t HostProjectInformation::sinkCount() const
{
    std::lock_guard locked(m_lock);
    return m_sinks.size();
}

// Answers a counted reference, so the project stays usable even if it leaves the list meanwhile.
HostRef<HostProject> HostProjectInformation::find(const std::string& name) const
{
    std::lock_guard locked(m_lock);
    for (const HostRef<HostProject>& project : m_projects)
        if (project->getName() == name)
            return project;
    return {};
}

void HostProjectInformation::enter(HostProject* project)
{
    // The extra reference is the one adopt takes over below; the caller keeps its own.
    project->addRef();
    std::lock_guard locked(m_lock);
    m_projects.push_back(HostRef<HostProject>::adopt(project));
    // Done under the same lock as the push, so a setLog on another thread either finds this
    // project in its copy or has already changed m_log. The project's lock is taken inside the
    // list's lock, and the reverse order must not occur.
    project->setLog(m_log);
}

std::string HostProjectInformation::add(const std::string& name)
{
    // Only spaces and tabs are rejected, along with the empty name.
    if (name.empty() || name.find_first_of(" \t") != std::string::npos)
        return "usage: project.add NAME (a name without spaces)";
    if (find(name))
        return "project " + name + " is open already";
    auto project = HostRef<HostProject>::adopt(new HostProject(name));
    // Entered before the sinks are told, so a sink that reads the list finds the project there.
    enter(project.get());
    for (HostRef<IHostProjectNotification>& sink : sinks())
        sink->projectAdded(project.get());
    return "project " + name + " added";
}

std::string HostProjectInformation::activate(const std::string& name)
{
    HostRef<HostProject> project = find(name);
    if (!project)
        return "no project " + name;
    HostRef<HostProject> previous;
    {
        // Switched before the sinks are told: getActiveProject called from projectDeactivated
        // already answers the new project.
        std::lock_guard locked(m_lock);
        previous = m_active;
        m_active = project;
    }
    if (previous.get() == project.get())
        return "project " + name + " is active already";
    // Each sink gets both calls before the next sink hears anything. After the active project was
    // removed there is no previous one, and only the activation is told.
    for (HostRef<IHostProjectNotification>& sink : sinks()) {
        if (previous)
            sink->projectDeactivated(previous.get());
        sink->projectActivated(project.get());
    }
    return "project " + name + " activated";
}

std::string HostProjectInformation::remove(const std::string& name)
{
    // This reference keeps the project alive for the calls below, once the list and m_active have
    // let go of it.
    HostRef<HostProject> project = find(name);
    if (!project)
        return "no project " + name;
    {
        std::lock_guard locked(m_lock);
        m_projects.erase(std::find_if(m_projects.begin(), m_projects.end(),
            [&](const HostRef<HostProject>& entry) { return entry.get() == project.get(); }));
        if (m_active.get() == project.get())
            m_active = {};
    }
    for (HostRef<IHostProjectNotification>& sink : sinks())
        sink->projectRemoved(project.get());
    // Sent last, with 2 where touch sends 1; the result is deliberately ignored.
    if (m_updateHandler)
        static_cast<void>(m_updateHandler->triggerUpdates(static_cast<IHostProject*>(project.get()), 2));
    return "project " + name + " removed";
}

std::string HostProjectInformation::touch(const std::string& name)
{
    std::vector<HostRef<HostProject>> projects;
    {
        std::lock_guard locked(m_lock);
        projects = m_projects;
    }
    // Only the first project that has the object is touched. The walk uses a copy, so the update
    // handler is called without the lock.
    for (HostRef<HostProject>& project : projects) {
        HostProjectObject* object = project->findObject(name);
        if (!object)
            continue;
        // Old marks on the project, its children and the tempo track are cleared first, so that
        // just the touched object ends up marked. Clearing after line-by-line marking would wipe
        // the new mark.
        project->object().changeFlags = 0;
        for (const HostRef<HostProjectObject>& child : project->object().children())
            child->changeFlags = 0;
        project->tempoTrack().clearTempoChanged();
        object->changeFlags = 1;
        // The tempo track also gets a real change: with the track active, 120 becomes 121 and its
        // changed flag is raised again. The read counts as a call and records position 0.
        if (object == &project->tempoTrack())
            project->tempoTrack().changeTempo(project->tempoTrack().getTempoAtTime(0.0) + 1.0);
        if (m_updateHandler)
            static_cast<void>(m_updateHandler->triggerUpdates(static_cast<IHostProject*>(project.get()), 1));
        return name + " touched";
    }
    return "no object " + name;
}

std::string HostProjectInformation::status() const
{
    std::lock_guard locked(m_lock);
    return "projects: " + std::to_string(m_projects.size()) + ", active "
        + (m_active ? m_active->getName() : std::string("none")) + ", sinks " + std::to_string(m_sinks.size());
}

std::int32_t HostProjectInformation::getProjectCount()
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_projects.size());
}

// Borrowed pointer. The index is a position in the list, so removing a project moves the later
// ones down by one.
IHostProject* HostProjectInformation::getProject(std::int32_t index)
{
    std::lock_guard locked(m_lock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_projects.size())
        return nullptr;
    return m_projects[static_cast<std::size_t>(index)].get();
}

IHostProject* HostProjectInformation::getActiveProject()
{
    std::lock_guard locked(m_lock);
    return m_active.get();
}

// The sink is kept without a reference, so it must be removed before it is destroyed. A sink added
// twice is told twice.
ResultCode HostProjectInformation::addNotification(IHostProjectNotification* sink)
{
    if (!sink)
        return kInvalidArgument;
    std::lock_guard locked(m_lock);
    m_sinks.push_back(sink);
    return kResultOk;
}

// Takes out one entry per call; a sink that is not registered gives kResultFalse.
ResultCode HostProjectInformation::removeNotification(IHostProjectNotification* sink)
{
    std::lock_guard locked(m_lock);
    auto found = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (found == m_sinks.end())
        return kResultFalse;
    m_sinks.erase(found);
    return kResultOk;
}

// --- HostProjectConverter -----------------------------------------------------------------------

HostProjectConverter::HostProjectConverter(std::function<bool(const std::string&)> accepts)
    : m_accepts(std::move(accepts))
{ }

ResultCode HostProjectConverter::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostProjectConverter::iid.bytes()))
        return answer(this, static_cast<IHostProjectConverter*>(this), object);
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t HostProjectConverter::release()
{
    return m_refs.release([this] { delete this; });
}

bool HostProjectConverter::bind(IHostProject* project)
{
    void* answered = nullptr;
    // Asks by ID and not by cast, which yields a reference that held gives back on return.
    if (!project || project->queryInterface(IHostProject::iid.bytes(), &answered) != kResultOk || !answered)
        return false;
    auto held = HostRef<IHostProject>::adopt(static_cast<IHostProject*>(answered));
    // Projects of another class give null here and are refused.
    auto* ours = dynamic_cast<HostProject*>(held.get());
    // An empty accepts function refuses every project. Nothing about the project is kept, so
    // convert does not depend on bind.
    return ours && m_accepts && m_accepts(ours->getName());
}

double HostProjectConverter::convert(double value, std::int32_t)
{
    // The mode is ignored: 0.25 gives 1.5.
    return value * 2.0 + 1.0;
}
