/*
 * Stands in for the host in plug-in tests: the code under test asks for interfaces and creates
 * objects here, and the test reads back what was registered, stored or loaded. FakeHost hands out
 * one update handler and one settings pool, both shared by every createInstance call, while a
 * value object is made anew each time. Change messages go through the update handler to the
 * dependents registered for the same object. The settings live in memory, in one map for narrow
 * text and numbers and another for wide text. Lifetimes follow reference counts.
 */
#include "tests/plugin/support/FakeHost.h"

#include <algorithm>
#include <cstring>

namespace PluginTest {

namespace {

bool same(const TUID& first, const FUID& second)
{
    return std::memcmp(first, second.bytes(), sizeof(TUID)) == 0;
}

// Two interface pointers to one object can differ in address, so registrations are compared by the
// pointer the object gives for FUnknown. Null, or an object that refuses, yields null.
FUnknown* identityOf(FUnknown* object)
{
    void* identity = nullptr;
    if (!object || object->queryInterface(FUnknown::iid, &identity) != kResultOk)
        return nullptr;
    // The reference is given back at once: the result serves for comparing and owns nothing.
    static_cast<FUnknown*>(identity)->release();
    return static_cast<FUnknown*>(identity);
}

} // namespace

ResultCode FakeUpdateHandler::queryInterface(const TUID& iid, void** object)
{
    if (same(iid, FUnknown::iid) || same(iid, IUpdateHandler::iid)) {
        addRef();
        *object = this;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t FakeUpdateHandler::release()
{
    // The count is copied first because m_count is gone after the delete.
    const std::uint32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

ResultCode FakeUpdateHandler::addDependent(FUnknown* object, IDependent* dependent)
{
    std::lock_guard locked(m_lock);
    // Duplicates are kept: the same pair added twice is told twice and needs two removals.
    m_dependents.emplace_back(identityOf(object), dependent);
    return kResultOk;
}

ResultCode FakeUpdateHandler::removeDependent(FUnknown* object, IDependent* dependent)
{
    std::lock_guard locked(m_lock);
    auto found = std::find(m_dependents.begin(), m_dependents.end(), std::make_pair(identityOf(object), dependent));
    if (found == m_dependents.end())
        return kResultFalse;
    m_dependents.erase(found);
    return kResultOk;
}

ResultCode FakeUpdateHandler::triggerUpdates(FUnknown* object, std::int32_t message)
{
    // The dependents are collected under the lock and called after it is released, so an update()
    // may itself add or remove registrations.
    std::vector<IDependent*> told;
    {
        std::lock_guard locked(m_lock);
        for (const auto& [registered, dependent] : m_dependents)
            if (registered == identityOf(object))
                told.push_back(dependent);
    }
    for (IDependent* dependent : told)
        dependent->update(object, message);
    return told.empty() ? kResultFalse : kResultOk;
}

std::size_t FakeUpdateHandler::registrations() const
{
    std::lock_guard locked(m_lock);
    return m_dependents.size();
}

std::size_t FakeUpdateHandler::registrationsOf(IDependent* dependent) const
{
    std::lock_guard locked(m_lock);
    // Counts across all objects: a dependent registered with two objects gives 2.
    return std::size_t(std::count_if(
        m_dependents.begin(), m_dependents.end(), [&](const auto& entry) { return entry.second == dependent; }));
}

ResultCode FakeSettings::queryInterface(const TUID& iid, void** object)
{
    if (same(iid, FUnknown::iid) || same(iid, IDefaultPool::iid) || same(iid, IDefaultPool2::iid)
        || same(iid, IDefaultPool3::iid)) {
        addRef();
        *object = static_cast<IDefaultPool3*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t FakeSettings::release()
{
    const std::uint32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

bool FakeSettings::setInt(const char* group, const char* key, std::int32_t value)
{
    // Numbers share the map with narrow strings, so after setInt with 5, getString returns "5".
    texts[{ group, key }] = std::to_string(value);
    return true;
}

bool FakeSettings::getInt(const char* group, const char* key, std::int32_t* value)
{
    auto found = texts.find({ group, key });
    if (found == texts.end())
        return false;
    *value = std::stoi(found->second);
    return true;
}

bool FakeSettings::setString(const char* group, const char* key, const char* text)
{
    texts[{ group, key }] = text;
    return true;
}

const char* FakeSettings::getString(const char* group, const char* key)
{
    // The pointer leads into the stored string and holds only until that key is set again.
    auto found = texts.find({ group, key });
    return found == texts.end() ? nullptr : found->second.c_str();
}

bool FakeSettings::setWideString(const char* group, const char* key, const char16_t* text)
{
    // Null removes the entry, so getWideString then returns null; an empty text stays stored and
    // comes back as an empty string.
    if (text)
        wideTexts[{ group, key }] = text;
    else
        wideTexts.erase({ group, key });
    return true;
}

const char16_t* FakeSettings::getWideString(const char* group, const char* key)
{
    auto found = wideTexts.find({ group, key });
    return found == wideTexts.end() ? nullptr : found->second.c_str();
}

FakeHost::FakeHost()
    : m_updateHandler(new FakeUpdateHandler)
    , m_settings(new FakeSettings)
{ }

FakeHost::~FakeHost()
{
    m_updateHandler->release();
    m_settings->release();
    if (m_lastValue)
        m_lastValue->release();
}

ResultCode FakeHost::queryInterface(const TUID& iid, void** object)
{
    // Each cast picks the base the caller will read through the void pointer. offersUserInterface
    // plays no part here; it only governs createInstance.
    void* answer = nullptr;
    if (same(iid, FUnknown::iid) || same(iid, IHostClasses::iid))
        answer = static_cast<IHostClasses*>(this);
    else if (same(iid, IApplicationInfo::iid) && offersApplicationInfo)
        answer = static_cast<IApplicationInfo*>(this);
    else if (same(iid, IUserInterfaceProvider::iid))
        answer = static_cast<IUserInterfaceProvider*>(this);
    *object = answer;
    if (!answer)
        return kNoInterface;
    addRef();
    return kResultOk;
}

ResultCode FakeHost::createInstance(const TUID& classId, FUnknown** object)
{
    *object = nullptr;
    if (same(classId, IUserInterfaceProvider::kClassId) && offersUserInterface) {
        addRef();
        *object = static_cast<IUserInterfaceProvider*>(this);
    } else if (same(classId, IUpdateHandler::iid)) {
        m_updateHandler->addRef();
        *object = m_updateHandler;
    } else if (same(classId, IDefaultPool3::iid) && offersSettings) {
        m_settings->addRef();
        *object = static_cast<IDefaultPool3*>(m_settings);
    } else if (same(classId, IValue2::iid)) {
        auto* value = new FakeHostValue;
        // This reference is the host's own, keeping m_lastValue readable after the caller releases
        // the value, until the next one replaces it or the host ends.
        value->addRef();
        if (m_lastValue)
            m_lastValue->release();
        m_lastValue = value;
        *object = static_cast<IValue2*>(value);
    }
    // An unknown class, or one switched off by its flag, leaves null and gives kResultFalse.
    return *object ? kResultOk : kResultFalse;
}

ResultCode FakeHost::loadSkin(void*, const char* name)
{
    // A null name is recorded as empty text; the test picks the result through skinResult.
    lastSkinName = name ? name : "";
    return skinResult;
}

} // namespace PluginTest
