/*
 * Keeps named, versioned groups of default values and passes typed reads and writes on to them.
 * Each such call takes the lock and asks getGroup, which decides whether a held group fits, may be
 * loaded or has to be made; after close it hands out none. Locked methods call each other, so the
 * mutex must allow its own thread to lock it again. storeAttributes and restoreAttributes move the
 * groups to and from an attribute set, with the states of the auto-savers beside them.
 */
#include "attributes/preferences/FDefaultPool.h"

#include "attributes/FAttributes.h"

#include <algorithm>

const MetaClass FDefaultPool::kMetaClass("FDefaultPool", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

constexpr const char* kEntriesKey = "Entries";
constexpr const char* kAutoSaversKey = "AutoSavers";

} // namespace

FDefaultPool::~FDefaultPool() = default;

ResultCode FDefaultPool::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, IDefaultPool::iid) || iidEqual(iid, IDefaultPool2::iid) || iidEqual(iid, IDefaultPool3::iid)) {
        addRef();
        *object = static_cast<IDefaultPool3*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// A held group counts only when its version is the one asked for. With "View" held at version 1, a
// request for version 2 drops it and, with create, answers a new empty group; without create the
// answer is null and the old group is gone all the same. The pointer is borrowed and lasts only as
// long as something holds the group.
FDefaults* FDefaultPool::getGroup(const char* name, std::int32_t version, bool create)
{
    const std::scoped_lock lock(m_mutex);
    if (!name || *name == 0 || m_closed)
        return nullptr;
    // A removed name is not loaded, or the stored group would come back and undo the removal.
    bool mayLoad = !m_loadBlocked && !isRemoved(name);
    if (const auto held = m_groups.find(name); held != m_groups.end()) {
        if (held->second->getVersion() == version)
            return held->second.get();
        m_groups.erase(held);
        // After a version mismatch the loader is not asked; the group starts empty instead.
        mayLoad = false;
    } else if (mayLoad) {
        // A loaded group of another version is dropped here and treated as if none had been found.
        if (IPtr<FDefaults> loaded = loadGroup(name); loaded && loaded->getVersion() == version)
            return m_groups.insert_or_assign(name, std::move(loaded)).first->second.get();
    }
    if (!create)
        return nullptr;
    // Making the group anew ends its removal, so the name may be loaded again later.
    std::erase(m_removedNames, name);
    return m_groups.insert_or_assign(name, makeObject<FDefaults>(name, version)).first->second.get();
}

void FDefaultPool::removeGroup(const char* name)
{
    const std::scoped_lock lock(m_mutex);
    if (!name || *name == 0)
        return;
    m_groups.erase(name);
    // The name is noted even when no such group is held, since one could still be loaded; the test
    // keeps each name in the list once.
    if (!isRemoved(name))
        m_removedNames.emplace_back(name);
}

bool FDefaultPool::isRemoved(const char* name) const
{
    const std::scoped_lock lock(m_mutex);
    return std::find(m_removedNames.begin(), m_removedNames.end(), name) != m_removedNames.end();
}

bool FDefaultPool::setObject(const char* group, const char* key, CmObject* object, std::int32_t version)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, version, true);
    if (!defaults) {
        if (object)
            object->release(); // the reference handed over has nowhere to go
        return false;
    }
    return defaults->setObject(key, object);
}

CmObject* FDefaultPool::getObject(const char* group, const char* key, const char* className, std::int32_t version)
{
    const std::scoped_lock lock(m_mutex);
    // Reading creates a missing group as well; it stays empty until something is set, and
    // storeAttributes passes over empty groups.
    FDefaults* defaults = getGroup(group, version, true);
    return defaults ? defaults->getObject(key, className) : nullptr;
}

bool FDefaultPool::setInt64(const char* group, const char* key, std::int64_t value)
{
    const std::scoped_lock lock(m_mutex);
    // Calls that take no version ask for 0, so a group held at version 3 gives way to a new empty
    // one.
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults && defaults->setInt64(key, value);
}

bool FDefaultPool::getInt64(const char* group, const char* key, std::int64_t* value)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults && defaults->getInt64(key, value);
}

void FDefaultPool::restoreAutoSavers(FAttributes& states) const
{
    // States are found by the saver's class name; a saver without one is left as it is.
    for (CmObject* saver : m_autoSavers)
        if (FAttributes* state = states.getAttributes(saver->getClassName()))
            static_cast<void>(saver->restoreAttributes(*state)); // a saver that refuses keeps its state
}

void FDefaultPool::close()
{
    const std::scoped_lock lock(m_mutex);
    m_groups.clear();
    m_autoSavers.clear();
    m_closed = true;
}

IPtr<FDefaults> FDefaultPool::loadGroup(const char* /*name*/)
{
    // With an empty answer getGroup goes on as if nothing were stored under the name.
    return {};
}

bool FDefaultPool::setInt(const char* group, const char* key, std::int32_t value)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults && defaults->setInt(key, value);
}

bool FDefaultPool::getInt(const char* group, const char* key, std::int32_t* value)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults && defaults->getInt(key, value);
}

bool FDefaultPool::setFloat(const char* group, const char* key, double value)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults && defaults->setFloat(key, value);
}

bool FDefaultPool::getFloat(const char* group, const char* key, double* value)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults && defaults->getFloat(key, value);
}

bool FDefaultPool::setString(const char* group, const char* key, const char* text)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults && defaults->setString(key, text);
}

const char* FDefaultPool::getString(const char* group, const char* key)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults ? defaults->getString(key) : nullptr;
}

bool FDefaultPool::setObject(const char* group, const char* key, FUnknown* object)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    if (!defaults) {
        if (object)
            object->release(); // the reference handed over has nowhere to go
        return false;
    }
    // Library objects and other interfaces are kept through different calls of the group, so
    // getObject has to look for both.
    if (CmObject* library = castObject<CmObject>(object))
        return defaults->setObject(key, library);
    return defaults->setUnknown(key, object);
}

FUnknown* FDefaultPool::getObject(const char* group, const char* key)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    if (!defaults)
        return nullptr;
    // The library object is tried first, and only without one is the other kind looked up.
    if (CmObject* object = defaults->getObject(key, nullptr))
        return static_cast<FObject*>(object);
    return defaults->getUnknown(key);
}

bool FDefaultPool::setWideString(const char* group, const char* key, const char16_t* text)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults && defaults->setWideString(key, text);
}

const char16_t* FDefaultPool::getWideString(const char* group, const char* key)
{
    const std::scoped_lock lock(m_mutex);
    FDefaults* defaults = getGroup(group, 0, true);
    return defaults ? defaults->getWideString(key) : nullptr;
}

bool FDefaultPool::setWideStringAlt(const char* group, const char* key, const char16_t* text)
{
    return setWideString(group, key, text);
}

const char16_t* FDefaultPool::getWideStringAlt(const char* group, const char* key)
{
    return getWideString(group, key);
}

IPtr<FAttributes> FDefaultPool::storeAutoSavers() const
{
    auto states = makeObject<FAttributes>();
    for (CmObject* saver : m_autoSavers) {
        auto state = makeObject<FAttributes>();
        // A saver that stores nothing is passed over, while a state that the set refuses makes the
        // whole result null. take runs only after the saver has stored, handing the state's
        // reference to the set.
        if (saver->storeAttributes(*state) && !states->setObject(saver->getClassName(), state.take(), Ownership::Adopt))
            return {};
    }
    return states;
}

bool FDefaultPool::storeAttributes(IAttributeSet& attributes) const
{
    auto* set = dynamic_cast<FAttributes*>(&attributes);
    if (!set)
        return false;
    {
        const std::scoped_lock lock(m_mutex);
        // A refused group ends the storing, and the groups appended before it stay in the set.
        for (const auto& [name, group] : m_groups)
            if (!group->isEmpty() && !set->appendObjectState(kEntriesKey, *group, false))
                return false;
    }
    if (m_autoSavers.empty())
        return true;
    IPtr<FAttributes> states = storeAutoSavers();
    return states && set->setObject(kAutoSaversKey, states.take(), Ownership::Adopt);
}

bool FDefaultPool::restoreAttributes(IAttributeSet& attributes)
{
    const std::scoped_lock lock(m_mutex);
    // The groups go before the kind of set is known, so a set that is not an FAttributes leaves
    // the pool without groups and still counts as success.
    m_groups.clear();
    auto* set = dynamic_cast<FAttributes*>(&attributes);
    if (!set)
        return true;
    for (;;) {
        // Each pass needs a fresh object because the map keeps the last one. The empty name is
        // only a start: the key is read after the restore, and of two groups with one name the
        // later stays.
        auto group = makeObject<FDefaults>("", 0);
        if (!set->restoreNextObject(kEntriesKey, *group))
            break;
        String key(group->getName());
        m_groups.insert_or_assign(std::string(key.text8()), std::move(group));
    }
    // The states are only kept here; restoring the savers from them is left to restoreAutoSavers.
    m_autoSaverStates = set->getAttributes(kAutoSaversKey);
    return true;
}

void FDefaultPool::copyStateTo(FDefaultPool& copy) const
{
    // Only this pool is locked, so the copy must not be in use by another thread yet; clone passes
    // one it has just made.
    const std::scoped_lock lock(m_mutex);
    // The map's pointers are copied, not the groups: a value set through one pool shows in the
    // other until either of them replaces the group.
    copy.m_groups = m_groups;
    copy.m_autoSavers = m_autoSavers;
    copy.m_removedNames = m_removedNames;
    copy.m_autoSaverStates = m_autoSaverStates;
    copy.m_closed = m_closed;
    copy.m_loadBlocked = m_loadBlocked;
}

IPtr<CmObject> FDefaultPool::clone() const
{
    auto copy = makeObject<FDefaultPool>();
    copyStateTo(*copy);
    return copy;
}
