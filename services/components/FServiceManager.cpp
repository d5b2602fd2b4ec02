/*
 * Runs components as services: a description makes an instance, its IPluginBase is initialized
 * with the category's context, and a Service record then holds both. Single and bulk starts share
 * one private start method; they differ in that only the bulk run reads and clears available
 * flags. Ending a service rests on the record, whose destructor terminates whatever was not
 * stopped before. Listeners and services may call back into the manager, so the loops use indexes,
 * copies and held references instead of iterators kept across such calls.
 */
#include "services/components/FServiceManager.h"

#include "services/components/FComponentRegistry.h"
#include "services/components/StandardPluginContext.h"

#include "core/base/Singleton.h"
#include "core/text/ConstString.h"

#include <algorithm>

const MetaClass FServiceManager::kMetaClass("FServiceManager", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

bool sameName(const std::string& first, const char* second)
{
    return ConstString(first.c_str()).compare(ConstString(second), CaseMode::Sensitive) == 0;
}

} // namespace

// --- Service

FServiceManager::Service::Service(IPtr<IPluginBase> pluginBase, IPtr<FUnknown> instance, const FUID& classId)
    : m_pluginBase(std::move(pluginBase))
    , m_instance(std::move(instance))
    , m_classId(classId)
{ }

// Terminates while both references are still held, then lets the plug-in base go before the
// instance. After a successful stop the base is null, so terminate is not called a second time.
FServiceManager::Service::~Service()
{
    if (m_pluginBase)
        static_cast<void>(m_pluginBase->terminate()); // the service goes whatever it answers
    m_pluginBase = nullptr;
    m_instance = nullptr;
}

bool FServiceManager::Service::stop()
{
    if (!m_pluginBase)
        return true;
    // On failure the base is kept, so the record still counts as started and a later stop or the
    // destructor calls terminate again.
    if (m_pluginBase->terminate() != kResultOk)
        return false;
    m_pluginBase = nullptr;
    return true;
}

// --- Manager

FServiceManager* FServiceManager::createGlobal(bool addDefaultCategory)
{
    return singletonInstance(s_instance, true, [&] { return new FServiceManager(addDefaultCategory); });
}

FServiceManager* globalServiceManager()
{
    return FServiceManager::s_instance.load();
}

FServiceManager::FServiceManager(bool addDefaultCategory)
{
    if (addDefaultCategory)
        addCategory(kDefaultCategory, nullptr);
}

// Copies references to the Service records, not the records themselves. A service shared by two
// managers is therefore terminated by its record's destructor only when the last reference goes,
// unless stopService ends it earlier.
FServiceManager::FServiceManager(const FServiceManager& other)
    : CmObject()
    , m_categories(other.m_categories)
    , m_services(other.m_services)
    , m_listeners(other.m_listeners)
{ }

FServiceManager::~FServiceManager()
{
    m_listeners.clear();
    // Popped one by one because clearing the vector would not promise the reverse order.
    while (!m_services.empty())
        m_services.pop_back();
}

void FServiceManager::addListener(ComponentRegistry::IServiceManagerListener* listener)
{
    m_listeners.push_back(listener);
}

void FServiceManager::removeListener(ComponentRegistry::IServiceManagerListener* listener)
{
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void FServiceManager::addCategory(const char* name, FUnknown* context)
{
    const char* categoryName = name ? name : "";
    const auto served = std::find_if(m_categories.begin(), m_categories.end(),
        [&](const Category& category) { return sameName(category.name, categoryName); });
    if (served != m_categories.end()) {
        // A replaced context reaches later starts only; services already running were initialized
        // with the earlier one.
        if (context)
            served->context = context;
        return;
    }
    m_categories.push_back(Category { categoryName, context ? context : StandardPluginContext::getContext() });
}

bool FServiceManager::start(FComponentDescription& description, FUnknown* context)
{
    IPtr<FUnknown> instance = description.createInstance(nullptr);
    IPtr<IPluginBase> pluginBase = queryAs<IPluginBase>(instance);
    // An instance without IPluginBase is dropped here before any listener is told, so it causes
    // neither serviceStarting nor serviceFailed.
    if (!pluginBase)
        return false;
    // A listener may add or remove listeners while it is told.
    for (std::size_t index = 0; index < m_listeners.size(); ++index)
        m_listeners[index]->serviceStarting(&description);
    const ResultCode result = pluginBase->initialize(context);
    if (result == kResultOk) {
        // Recorded before the listeners are told, so a listener can already find the service
        // through getService.
        m_services.push_back(makeObject<Service>(std::move(pluginBase), std::move(instance), description.getClassID()));
        for (std::size_t index = 0; index < m_listeners.size(); ++index)
            m_listeners[index]->serviceStarted(&description);
        return true;
    }
    for (std::size_t index = 0; index < m_listeners.size(); ++index)
        m_listeners[index]->serviceFailed(&description, result);
    static_cast<void>(pluginBase->terminate()); // it failed already; it goes either way
    return false;
}

std::int32_t FServiceManager::startServices()
{
    FComponentRegistry* registry = globalComponentRegistry();
    if (registry == nullptr)
        return 0;
    std::int32_t started = 0;
    // By index: a starting service may add categories.
    for (std::size_t index = 0; index < m_categories.size(); ++index) {
        // A copy, since a category added during a start can reallocate the vector and would leave
        // a reference dangling.
        const Category category = m_categories[index];
        FComponentRegistry::DescriptionList descriptions;
        static_cast<void>(registry->collectComponents(category.name.c_str(), descriptions)); // the list tells
        for (const IPtr<FComponentDescription>& description : descriptions) {
            if (!description->isAvailable())
                continue;
            // With three classes, one unavailable, one failing and one starting, the count grows
            // by 1 and the failing class loses its flag; the next run then skips two.
            if (start(*description, category.context))
                ++started;
            else
                description->setAvailable(false);
        }
    }
    return started;
}

bool FServiceManager::stopServices()
{
    // Emptiness is tested afresh each round, so a service that another one's terminate starts is
    // stopped too.
    while (!m_services.empty()) {
        // Off the list before it goes, so that its terminate sees a consistent manager.
        const IPtr<Service> last = std::move(m_services.back());
        // Removes the slot emptied by the move. The record itself lives until the end of this
        // round, when its destructor calls terminate, provided nobody else holds it.
        m_services.pop_back();
    }
    return true;
}

FServiceManager::Service* FServiceManager::findService(const FUID& classId) const
{
    // Searches in order of start, so with several services of one class the earliest is found.
    const auto found = std::find_if(m_services.begin(), m_services.end(),
        [&](const IPtr<Service>& service) { return service->getClassID() == classId; });
    return found == m_services.end() ? nullptr : found->get();
}

bool FServiceManager::startService(const FUID& classId)
{
    FComponentRegistry* registry = globalComponentRegistry();
    // Checked before anything is created, which keeps this path from running a class twice;
    // startServices has no such check.
    if (findService(classId) || registry == nullptr)
        return false;
    const IPtr<FComponentDescription> description = registry->findDescriptionByClassID(classId);
    if (!description)
        return false;
    for (std::size_t index = 0; index < m_categories.size(); ++index) {
        const Category category = m_categories[index];
        if (sameName(category.name, description->getCategory()) && start(*description, category.context))
            return true;
    }
    return false;
}

bool FServiceManager::stopService(const FUID& classId)
{
    // Holds a reference of its own, so the record survives even if terminate leads to its removal
    // from the list.
    const IPtr<Service> service = findService(classId);
    if (!service || !service->stop())
        return false;
    // Found again: the service's terminate may have changed the list.
    const auto found = std::find(m_services.begin(), m_services.end(), service);
    // Not found means the record left the list during terminate; the stop still counts as
    // successful.
    if (found != m_services.end())
        m_services.erase(found);
    return true;
}

IPluginBase* FServiceManager::getService(const FUID& classId) const
{
    const Service* service = findService(classId);
    return service ? service->getPluginBase() : nullptr;
}

void FServiceManager::saveAvailability() const
{
    if (const FComponentRegistry* registry = FComponentRegistry::instance(false))
        for (const Category& category : m_categories)
            registry->saveAvailability(category.name.c_str());
}

IPtr<CmObject> FServiceManager::clone() const
{
    // Adopts the creation reference of the new object, so the count is not raised once too often.
    return IPtr<CmObject>::adopt(new FServiceManager(*this));
}
