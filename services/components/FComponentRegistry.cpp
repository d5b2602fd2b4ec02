/*
 * Keeps component descriptions in name-sorted lists per category and answers lookups and creation
 * requests from them. Registering builds a description, reads its stored available flag, tells the
 * listeners and only then puts it in its list; a change notice follows once the lock is free.
 * Creation finds the description under the lock, keeps a reference to it and calls it after the
 * lock is released. The lock must stay recursive, since registering calls lookups that take it
 * again. Changed flags reach the preference pool through saveAvailability.
 */
#include "services/components/FComponentRegistry.h"

#include "services/components/StandardPluginContext.h"

#include "attributes/preferences/FGlobalDefaultPool.h"
#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "core/text/String.h"

#include <algorithm>
#include <cstring>

const MetaClass FComponentRegistry::kMetaClass("FComponentRegistry", nullptr, nullptr, &FModuleManager::kMetaClass);

namespace {

// The class registry hands other modules the registry's factory view for the factory's ID.
FUnknown* createFactoryView()
{
    FComponentRegistry* registry = globalComponentRegistry();
    // The cast selects the IComponentFactory base, whose address can differ from the registry's
    // own. No reference is added, as the process's registry is not counted.
    return registry ? static_cast<IComponentFactory*>(registry) : nullptr;
}

const MetaClass kFactoryRecord(nullptr, &createFactoryView, IComponentFactory::iid.bytes());

// For the category "Audio" this gives Components\Category Audio\Available. enter and
// saveAvailability both build their key here, so that a saved flag is found again.
String availabilityKey(const char* category)
{
    String key;
    key.format(FComponentRegistry::kAvailabilityKeyFormat, category ? category : "");
    return key;
}

struct ClassIdText {
    explicit ClassIdText(const FUID& classId) { classId.toString(text); }
    char text[FUID::kPlainTextSize] {};
};

// Equal names must give false both ways, as upper_bound needs a strict order. The order is
// case-sensitive while findDescription ignores case, so that lookup cannot use a binary search on
// these lists.
bool sortsBefore(const IPtr<FComponentDescription>& first, const IPtr<FComponentDescription>& second)
{
    return ConstString(first->getName()).compare(ConstString(second->getName()), CaseMode::Sensitive) < 0;
}

} // namespace

FComponentRegistry* FComponentRegistry::instance(bool create)
{
    return create ? processObject(s_instance) : s_instance.load();
}

FComponentRegistry* globalComponentRegistry()
{
    return FComponentRegistry::instance(true);
}

FComponentRegistry::FComponentRegistry(const FComponentRegistry& other)
    : FModuleManager(other)
    , IComponentFactory()
    , IComponentSource()
    , m_counted(true)
{
    std::lock_guard locked(other.m_lock);
    m_categories = other.m_categories;
    m_listeners = other.m_listeners;
}

FComponentRegistry::~FComponentRegistry()
{
    // Uninstalled first, so that the lower layers no longer find this registry while its lists are
    // being emptied.
    uninstallComponentSource(this);
    releaseDescriptions();
}

void FComponentRegistry::releaseDescriptions()
{
    CategoryMap released;
    {
        // After the swap the registry is already empty, so code run by a last release finds no
        // half-destroyed list.
        std::lock_guard locked(m_lock);
        released.swap(m_categories);
    }
    // Released outside the lock: a description's last release may run a module's code.
}

// --- Registration

bool FComponentRegistry::registerComponent(
    const char* category, const char* name, std::int32_t cardinality, CreateFunction create, const FUID* classId)
{
    if (category == nullptr || *category == '\0' || name == nullptr || *name == '\0' || create == nullptr)
        return false;
    const FUID id = classId ? *classId : FUID();
    addUnlessPresent(makeObject<FComponentDescription>(category, name, cardinality, create, id));
    // True says only that the arguments were usable; a class left out because its ID is already
    // there gives true as well.
    return true;
}

bool FComponentRegistry::registerCompiledInComponent(std::int32_t cardinality, const char* name, const char* category,
    const FUID& classId, CompiledInCreateFunction create, void* userData)
{
    if (category == nullptr || *category == '\0' || name == nullptr || *name == '\0' || create == nullptr)
        return false;
    addUnlessPresent(
        makeObject<FCompiledInComponentDescription>(category, name, cardinality, classId, create, userData));
    return true;
}

void FComponentRegistry::addUnlessPresent(IPtr<FComponentDescription> description)
{
    {
        // The test and the entry share one lock, or two threads could both find the ID absent and
        // add it twice. An ID held in another category does not stop the class from being added. A
        // duplicate returns before the change notice, as nothing has changed.
        std::lock_guard locked(m_lock);
        const FUID& classId = description->getClassID();
        if (classId.isValid() && findDescriptionByClassID(classId, description->getCategory()))
            return;
        enter(description);
    }
    deferUpdate(1);
}

void FComponentRegistry::addDescription(FComponentDescription* description)
{
    if (description == nullptr)
        return;
    const IPtr<FComponentDescription> added = adopt(description);
    {
        std::lock_guard locked(m_lock);
        enter(added);
    }
    // Outside the lock: the update handler keeps locks of its own.
    deferUpdate(1);
}

// The flag is set before the listeners are told, so they see its final value. The class enters its
// list only afterwards: a listener that looks it up by category does not find it yet.
void FComponentRegistry::enter(const IPtr<FComponentDescription>& added)
{
    std::int32_t available = 1;
    if (FGlobalDefaultPool* pool = FGlobalDefaultPool::instance()) {
        String key = availabilityKey(added->getCategory());
        // An absent value leaves the 1: available.
        static_cast<void>(pool->getInt(key.text8(), ClassIdText(added->getClassID()).text, &available));
    }
    added->setAvailable(available != 0);
    tellListeners([&](ComponentRegistry::IListener& listener) { listener.componentAdded(added); });
    // Fetched after the listeners ran, since they may add classes themselves. The first class of a
    // category creates its list here. upper_bound puts equal names last: adding a second Delay to
    // Delay, Gate places it at index 1.
    DescriptionList& list = m_categories[added->getCategory()];
    list.insert(std::upper_bound(list.begin(), list.end(), added, &sortsBefore), added);
}

void FComponentRegistry::unregisterComponent(const FUID& classId)
{
    {
        std::lock_guard locked(m_lock);
        // This reference keeps the description alive while the listeners are told and the list is
        // changed, and its category text is still needed for the search.
        const IPtr<FComponentDescription> removed = findDescriptionByClassID(classId);
        if (!removed)
            return;
        tellListeners([&](ComponentRegistry::IListener& listener) { listener.componentRemoved(removed); });
        const auto category = m_categories.find(std::string_view(removed->getCategory()));
        if (category != m_categories.end())
            std::erase_if(category->second,
                [&](const IPtr<FComponentDescription>& description) { return description->isEqual(removed); });
    }
    deferUpdate(1);
}

void FComponentRegistry::addListener(ComponentRegistry::IListener* listener)
{
    // No test for duplicates: a listener added twice is told twice and needs two removals.
    std::lock_guard locked(m_lock);
    m_listeners.push_back(listener);
}

void FComponentRegistry::removeListener(ComponentRegistry::IListener* listener)
{
    // Telling happens under the same lock, so once a listener's last entry is gone no other thread
    // is still inside a call to it.
    std::lock_guard locked(m_lock);
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

// --- Lookup

template <typename Match>
IPtr<FComponentDescription> FComponentRegistry::findFirst(const char* category, Match&& match) const
{
    // The match runs with the lock held, and the result's reference is taken before the lock is
    // released, so the description outlives an unregistration by another thread. An unknown
    // category is not created by asking for it.
    std::lock_guard locked(m_lock);
    const auto found = m_categories.find(std::string_view(category ? category : ""));
    if (found == m_categories.end())
        return {};
    const DescriptionList& list = found->second;
    const auto description = std::find_if(list.begin(), list.end(), match);
    return description == list.end() ? nullptr : *description;
}

template <typename Match> IPtr<FComponentDescription> FComponentRegistry::findFirstAnywhere(Match&& match) const
{
    std::lock_guard locked(m_lock);
    for (const auto& [name, list] : m_categories) {
        const auto description = std::find_if(list.begin(), list.end(), match);
        if (description != list.end())
            return *description;
    }
    return {};
}

// The index lookups do not scan, so a walk must start with this count to see what the scan brings.
// Other threads may change the number before the walk ends.
std::int32_t FComponentRegistry::countComponents(const char* category)
{
    // Before the lock: the scan enters classes, and other threads wait for it.
    static_cast<void>(scanOwnFolder()); // the count below says what the scan brought
    std::lock_guard locked(m_lock);
    const auto found = m_categories.find(std::string_view(category ? category : ""));
    return found == m_categories.end() ? 0 : static_cast<std::int32_t>(found->second.size());
}

IPtr<FComponentDescription> FComponentRegistry::getDescription(const char* category, std::int32_t index) const
{
    std::lock_guard locked(m_lock);
    const auto found = m_categories.find(std::string_view(category ? category : ""));
    // For three classes the valid indexes are 0 to 2. The sign is tested before the cast, which
    // would turn -1 into a huge number.
    if (found == m_categories.end() || index < 0 || static_cast<std::size_t>(index) >= found->second.size())
        return {};
    return found->second[static_cast<std::size_t>(index)];
}

const char* FComponentRegistry::getComponentName(const char* category, std::int32_t index) const
{
    const IPtr<FComponentDescription> description = getDescription(category, index);
    return description ? description->getName8() : nullptr;
}

const char* FComponentRegistry::getNameByClassID(const FUID& classId) const
{
    const IPtr<FComponentDescription> description = findDescriptionByClassID(classId);
    return description ? description->getName8() : nullptr;
}

std::int32_t FComponentRegistry::getCardinality(const char* category, std::int32_t index) const
{
    const IPtr<FComponentDescription> description = getDescription(category, index);
    return description ? description->getCardinality() : 1;
}

bool FComponentRegistry::getClassId(const char* category, std::int32_t index, FUID& classId) const
{
    const IPtr<FComponentDescription> description = getDescription(category, index);
    if (description)
        classId = description->getClassID();
    return description != nullptr;
}

IPtr<FComponentDescription> FComponentRegistry::findDescription(const char* category, const char* name) const
{
    const ConstString wanted(name ? name : "");
    return findFirst(category, [&](const IPtr<FComponentDescription>& description) {
        return ConstString(description->getName()).compare(wanted, CaseMode::Insensitive) == 0;
    });
}

IPtr<FComponentDescription> FComponentRegistry::findDescriptionByClassID(
    const FUID& classId, const char* category) const
{
    const auto hasId
        = [&](const IPtr<FComponentDescription>& description) { return description->getClassID() == classId; };
    // A null category searches everywhere here, unlike in the other lookups, where it stands for
    // the empty name.
    return category ? findFirst(category, hasId) : findFirstAnywhere(hasId);
}

IPtr<FComponentDescription> FComponentRegistry::findDescriptionByNumber(
    const char* category, std::uint32_t registrationNumber) const
{
    return findFirst(category, [&](const IPtr<FComponentDescription>& description) {
        // peek takes no new number, so searching numbers nothing. A class whose number was never
        // asked for still has kNoRegistrationNumber and matches only that value.
        return description->peekRegistrationNumber() == registrationNumber;
    });
}

IPtr<FComponentDescription> FComponentRegistry::findDescriptionForObject(FObject* object, const char* category) const
{
    if (object == nullptr)
        return {};
    // Two passes are needed, because a single one asking for base classes could stop too early.
    // With classes Alpha and Zeta listed and an object of Zeta, derived from Alpha, it would
    // answer Alpha, which sorts first.
    if (IPtr<FComponentDescription> own = findFirst(category,
            [&](const IPtr<FComponentDescription>& description) { return object->isA(description->getName8()); }))
        return own;
    return findFirst(category, [&](const IPtr<FComponentDescription>& description) {
        return object->isTypeOf(description->getName8(), true);
    });
}

bool FComponentRegistry::isAvailable(const FUID& classId) const
{
    const IPtr<FComponentDescription> description = findDescriptionByClassID(classId);
    return description && description->isAvailable();
}

std::int32_t FComponentRegistry::collectComponents(const char* category, DescriptionList& list) const
{
    std::lock_guard locked(m_lock);
    const auto found = m_categories.find(std::string_view(category ? category : ""));
    if (found != m_categories.end())
        list.insert(list.end(), found->second.begin(), found->second.end());
    return static_cast<std::int32_t>(list.size());
}

// --- Creation: the description is held while its instance is made, without the lock.

IPtr<FUnknown> FComponentRegistry::createInstance(FUnknown* context, const char* category, std::int32_t index) const
{
    const IPtr<FComponentDescription> description = getDescription(category, index);
    // The available flag is not asked, so a class marked unavailable can still be tried.
    return description ? description->createInstance(context) : nullptr;
}

IPtr<FUnknown> FComponentRegistry::createInstanceByName(FUnknown* context, const char* category, const char* name) const
{
    const IPtr<FComponentDescription> description = findDescription(category, name);
    return description ? description->createInstance(context) : nullptr;
}

IPtr<FUnknown> FComponentRegistry::createInstanceByClassID(FUnknown* context, const FUID& classId) const
{
    const IPtr<FComponentDescription> description = findDescriptionByClassID(classId);
    return description ? description->createInstance(context) : nullptr;
}

IPtr<FUnknown> FComponentRegistry::createInstanceForObject(FObject* object, const char* category) const
{
    const IPtr<FComponentDescription> description = findDescriptionForObject(object, category);
    return description ? description->createInstance(object) : nullptr;
}

IPtr<FUnknown> FComponentRegistry::createUnknownByClassID(const FUID& classId, bool wrapped) const
{
    const IPtr<FComponentDescription> description = findDescriptionByClassID(classId);
    return description ? description->createUnknown(wrapped) : nullptr;
}

IPtr<FUnknown> FComponentRegistry::keepIfOfType(IPtr<FUnknown> instance, const char* className)
{
    const FObject* object = FObject::fromUnknown(instance);
    // The type test runs on the borrowed object before the move. On a mismatch the finished
    // instance is released when the parameter goes, so its creation has already had its effects.
    return object && object->isTypeOf(className, true) ? std::move(instance) : nullptr;
}

IPtr<FUnknown> FComponentRegistry::createInstanceOfType(
    const char* className, FUnknown* context, const char* category, std::int32_t index) const
{
    return keepIfOfType(createInstance(context, category, index), className);
}

IPtr<FUnknown> FComponentRegistry::createInstanceOfTypeByName(
    const char* className, FUnknown* context, const char* category, const char* name) const
{
    return keepIfOfType(createInstanceByName(context, category, name), className);
}

IPtr<FUnknown> FComponentRegistry::createInstanceOfTypeByClassID(
    const char* className, FUnknown* context, const FUID& classId) const
{
    return keepIfOfType(createInstanceByClassID(context, classId), className);
}

FUnknown* FComponentRegistry::createComponent(const char* category, const char* name)
{
    IPtr<FComponentDescription> description;
    // With the category UID the name is read as a class ID and looked up in all categories; text
    // that is no ID gives null. The comparison is case-sensitive, so uid is an ordinary category.
    if (category && std::strcmp(category, kClassIdCategory) == 0) {
        FUID classId;
        if (!classId.fromString(name))
            return nullptr;
        description = findDescriptionByClassID(classId);
    } else {
        description = findDescription(category, name);
    }
    return description ? description->createUnknown(false).take() : nullptr;
}

// --- Availability

void FComponentRegistry::saveAvailability(const char* category) const
{
    FGlobalDefaultPool* pool = FGlobalDefaultPool::instance();
    if (pool == nullptr)
        return;
    String key = availabilityKey(category);
    std::lock_guard locked(m_lock);
    const auto found = m_categories.find(std::string_view(category ? category : ""));
    if (found == m_categories.end())
        return;
    // Each flag is stored under the same key and ID text that enter reads, so a 0 saved here marks
    // the class unavailable when it is next registered.
    for (const IPtr<FComponentDescription>& description : found->second)
        static_cast<void>(pool->setInt(key.text8(), ClassIdText(description->getClassID()).text,
            description->isAvailable() ? 1 : 0)); // a pool in memory always takes the value
}

FUnknown* FComponentRegistry::getPluginContext() const
{
    return StandardPluginContext::getContext();
}

// --- FUnknown

ResultCode FComponentRegistry::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IComponentFactory>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

std::uint32_t FComponentRegistry::addRef()
{
    // The process's registry ignores counting, so a surplus release cannot delete it; copies set
    // m_counted and follow the normal count.
    return m_counted ? CmObject::addRef() : 1;
}

std::uint32_t FComponentRegistry::release()
{
    return m_counted ? CmObject::release() : 1;
}

IPtr<CmObject> FComponentRegistry::clone() const
{
    return IPtr<CmObject>::adopt(new FComponentRegistry(*this));
}
