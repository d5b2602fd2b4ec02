/*
 * Keeps a list of sections and four named values that the plug-in reads and the host's console can
 * change. m_lock guards the section list alone; the values are reached without it. getEntryCount
 * takes the lock itself, so it must not be called with m_lock held. Changes to the list are
 * announced through tellChanged, while selecting and restarting work only through the values'
 * setByHost.
 */
#include "host/HostArranger.h"

#include "core/base/IDependent.h"
#include "core/base/IUpdateHandler.h"
#include "platform/MainRunLoop.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr const char* kActiveSection = "ActiveSection";
constexpr const char* kNextActiveSection = "NextActiveSection";
constexpr const char* kActivate = "playorderactivate";
constexpr const char* kGridMenu = "playordergridmenu";
// The section indices the two section values can hold.
constexpr std::int32_t kMaxSectionIndex = static_cast<std::int32_t>(HostArranger::kMaxEntries) - 1;

HostRef<FreeValue> makeValue(
    const std::shared_ptr<HostValues>& values, IUpdateHandler* handler, std::int32_t maximum, float start)
{
    // adopt takes over the reference that make hands back, so none is added here. setByHost is
    // given the plain number, not a fraction of the maximum: 1.0f is section 1.
    HostRef<FreeValue> value = HostRef<FreeValue>::adopt(HostValues::make(values, handler));
    value->setMax(maximum);
    value->setByHost(start);
    return value;
}

} // namespace

HostArranger::HostArranger(IUpdateHandler* updateHandler)
    : m_updateHandler(updateHandler)
{
    if (m_updateHandler)
        m_updateHandler->addRef();
    m_activeSection = makeValue(m_values, updateHandler, kMaxSectionIndex, 0.0f);
    m_nextActiveSection = makeValue(m_values, updateHandler, kMaxSectionIndex, 1.0f);
    m_activate = makeValue(m_values, updateHandler, 1, 0.0f);
    m_gridMenu = makeValue(m_values, updateHandler, kGridMenuChoices - 1, 0.0f);
    // Fits the start values above: index 0, Intro, is active and index 1, Verse, follows.
    m_sections = { { u"Intro", 0xFF3060C0u, 1 }, { u"Verse", 0xFF40A040u, 2 }, { u"Chorus", 0xFFFFFFFFu, -1 } };
}

HostArranger::~HostArranger()
{
    if (m_updateHandler)
        m_updateHandler->release();
}

ResultCode HostArranger::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostArranger::iid.bytes())) {
        addRef();
        *object = static_cast<IHostArranger*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t HostArranger::release()
{
    return m_refs.release([this] { delete this; });
}

// Gives a borrowed pointer; getValue adds a reference before handing one out.
FreeValue* HostArranger::find(const char* name) const
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, kActiveSection) == 0)
        return m_activeSection.get();
    if (std::strcmp(name, kNextActiveSection) == 0)
        return m_nextActiveSection.get();
    if (std::strcmp(name, kActivate) == 0)
        return m_activate.get();
    if (std::strcmp(name, kGridMenu) == 0)
        return m_gridMenu.get();
    return nullptr;
}

std::string HostArranger::nameOf(const FreeValue& value) const
{
    // Matched by address, so a value from elsewhere gets an empty name even if its content is
    // equal.
    for (const char* name : { kActiveSection, kNextActiveSection, kActivate, kGridMenu })
        if (find(name) == &value)
            return name;
    return {};
}

std::int32_t HostArranger::valueOf(const char* name)
{
    FreeValue* value = find(name);
    return value ? value->getValue() : 0;
}

bool HostArranger::getState()
{
    return m_activate->getValue() != 0;
}

std::int32_t HostArranger::getEntryCount()
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_sections.size());
}

ResultCode HostArranger::getEntry(std::int32_t index, Entry* entry)
{
    if (!entry)
        return kInvalidArgument;
    std::lock_guard locked(m_lock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_sections.size())
        return kInvalidArgument;
    const Section& section = m_sections[static_cast<std::size_t>(index)];
    // A name as long as the array or longer is cut, which leaves the last unit for the terminating
    // 0.
    const std::size_t units = std::min<std::size_t>(section.name.size(), Entry::kNameUnits - 1);
    std::copy_n(section.name.begin(), units, entry->name);
    entry->name[units] = 0;
    entry->first = section.colour;
    entry->second = section.repeats;
    return kResultOk;
}

std::int32_t HostArranger::getActiveEntry()
{
    return m_activeSection->getValue();
}

std::int32_t HostArranger::getNextEntry()
{
    return m_nextActiveSection->getValue();
}

std::int32_t HostArranger::selectEntry(std::int32_t index)
{
    // 0 means accepted, 1 refused. With three sections, 2 is the last index taken. Only the
    // following section changes here; the active one stays as it is.
    if (index < 0 || index >= getEntryCount())
        return 1;
    m_nextActiveSection->setByHost(static_cast<float>(index));
    return 0;
}

IValue2* HostArranger::getValue(const char* name)
{
    FreeValue* value = find(name);
    if (value)
        value->addRef();
    return value;
}

void HostArranger::restart()
{
    m_activeSection->setByHost(0.0f);
    m_nextActiveSection->setByHost(getEntryCount() > 1 ? 1.0f : 0.0f);
}

bool HostArranger::addSection(Section section)
{
    {
        // The lock covers only the change to the list; tellChanged runs after it is released.
        std::lock_guard locked(m_lock);
        if (m_sections.size() >= kMaxEntries)
            return false;
        m_sections.push_back(std::move(section));
    }
    tellChanged();
    return true;
}

void HostArranger::tellChanged()
{
    if (!m_updateHandler)
        return;
    // The posted task uses this object later, so it carries a reference of its own. The release at
    // the task's end may be the last one and delete the arranger, so nothing may touch the object
    // after it.
    addRef();
    Platform::MainRunLoop::instance().post([this] {
        static_cast<void>(m_updateHandler->triggerUpdates(
            static_cast<IHostArranger*>(this), IDependent::kMessageChanged)); // kResultFalse: nobody follows it
        release();
    });
}

void HostArranger::changeActiveSection(std::int32_t count)
{
    // Switches between 0 and 1, so each step sets a value other than the current one: from 0 a
    // count of 3 gives 1, 0, 1, and from 5 the first step gives 0. A count of 0 or less does
    // nothing.
    for (std::int32_t i = 0; i < count; ++i)
        m_activeSection->setByHost(static_cast<float>((m_activeSection->getValue() + 1) % 2));
}

std::vector<HostArranger::Section> HostArranger::sections()
{
    // A copy, so the caller can walk it without the lock.
    std::lock_guard locked(m_lock);
    return m_sections;
}
