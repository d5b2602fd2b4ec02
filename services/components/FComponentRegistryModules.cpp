// The module side of the component registry: component modules found by the module manager, read
// from the module cache or from their factories, and their classes' instances.
#include "services/components/FComponentRegistry.h"

#include "core/base/OneTimeProcedure.h"
#include "core/base/Singleton.h"
#include "objects/CmDelegatingUnknown.h"
#include "services/components/FPluginComponent.h"
#include "services/components/IComponentLocationProvider.h"
#include "services/components/IPluginFactory3.h"
#include "services/modules/FModule.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// registerFactory's answer when no module of the registry has the factory loaded.
constexpr std::int32_t kFactoryNotLoaded = 2;

// The process's init hooks and the paths of modules that brought no class.
struct ModuleLists {
    // Held only while a list is searched, changed or copied, and not while a hook runs. The mutex
    // is not recursive, so nothing called under it may come back to these lists.
    std::mutex lock;
    // Plain pointers that are not owned: a hook has to be removed before it is destroyed.
    std::vector<ComponentRegistry::IPluginInitHook*> initHooks;
    // Copies of the paths. No entry is taken out again, so a module listed here stays skipped by
    // loadModuleClasses for as long as the lists exist.
    std::vector<IPtr<FNPath>> failedModules;
};

std::atomic<ModuleLists*> s_moduleLists = nullptr;

// Callers check for null and then act as if the lists were empty, or drop the entry they wanted to
// add.
ModuleLists* moduleLists()
{
    return processObject(s_moduleLists, [] { return new ModuleLists; });
}

// Returns a copy, so hooks are called without the lock and may add or remove hooks from inside
// their callbacks. Such a change takes effect with the next copy; a pass already running still
// calls the hooks it started with.
std::vector<ComponentRegistry::IPluginInitHook*> initHooks()
{
    ModuleLists* lists = moduleLists();
    if (lists == nullptr)
        return {};
    const std::lock_guard guard(lists->lock);
    return lists->initHooks;
}

bool hasFailed(const FNPath& path)
{
    ModuleLists* lists = moduleLists();
    if (lists == nullptr)
        return false;
    const std::lock_guard guard(lists->lock);
    return std::any_of(lists->failedModules.begin(), lists->failedModules.end(),
        [&](const IPtr<FNPath>& failed) { return failed->equals(path); });
}

void rememberFailed(const FNPath& path)
{
    if (ModuleLists* lists = moduleLists()) {
        const std::lock_guard guard(lists->lock);
        lists->failedModules.push_back(makeObject<FNPath>(path));
    }
}

// The cache key of a class's field: "Class 00 - CID".
std::string classKey(std::int32_t index, const char* field)
{
    std::array<char, 64> key {};
    // The two digits are a minimum width: index 3 gives "Class 03 - CID" and index 100 gives
    // "Class 100 - CID". Changing this format makes the entries of existing caches unfindable.
    std::snprintf(key.data(), key.size(), "Class %02i - %s", index, field);
    return key.data();
}

// Copies the text into the field, cut to fit and zero-filled.
template <typename Char, std::size_t Size> void fill(Char (&field)[Size], const Char* text)
{
    std::fill(field, field + Size, Char(0));
    // Stopping at index + 1 < Size keeps the last element zero: a field of 4 given "abcdef" holds
    // "abc" and its terminator. A null text leaves the whole field zero.
    for (std::size_t index = 0; text && index + 1 < Size && text[index]; ++index)
        field[index] = text[index];
}

template <std::size_t Size> std::string textOf(const char (&field)[Size])
{
    // The search for the terminator is bounded by the field, so a text that fills it completely is
    // still read correctly.
    return std::string(field, ::strnlen(field, Size));
}

template <std::size_t Size> std::u16string textOf(const char16_t (&field)[Size])
{
    return std::u16string(field, std::size_t(std::find(field, field + Size, u'\0') - field));
}

// The class record of the index-th class from whichever form the factory offers; false when the
// factory does not fill it.
bool readClassRecord(IPluginFactory& factory, IPluginFactory2* factory2, IPluginFactory3* factory3, std::int32_t index,
    PluginClassInfoUnicode& record)
{
    record = {};
    // The Unicode form is preferred. When it refuses a class, the older forms are not tried and
    // the class counts as unreadable.
    if (factory3)
        return factory3->getClassInfoUnicode(index, &record) == kResultOk;
    PluginClassInfo basic {};
    // Whatever the factory leaves unfilled stays zero from the initialisation above and is
    // converted as such.
    const ResultCode result = factory2 ? factory2->getClassInfo2(index, &basic) : factory.getClassInfo(index, &basic);
    if (result != kResultOk)
        return false;
    convertClassInfoToUnicode(record, basic);
    return true;
}

// The key names must stay in step with readClassEntries. A required key renamed on one side only
// makes the cached class unreadable, and an optional one silently loses its value.
void writeClassEntries(FDefaults& group, std::int32_t index, const PluginClassInfoUnicode& record)
{
    char classId[FUID::kPlainTextSize];
    FUID(record.classId).toString(classId);
    String classIdText(classId);
    static_cast<void>(classIdText.convertTo16Bit()); // ASCII digits always convert
    group.setWideString(classKey(index, "CID").c_str(), classIdText.text16());
    group.setInt(classKey(index, "Cardinality").c_str(), record.cardinality);
    group.setString(classKey(index, "Category").c_str(), textOf(record.category).c_str());
    group.setWideString(classKey(index, "Name").c_str(), textOf(record.name).c_str());
    group.setInt(classKey(index, "ClassFlags").c_str(), std::int32_t(record.classFlags));
    group.setString(classKey(index, "SubCategories").c_str(), textOf(record.subCategories).c_str());
    group.setWideString(classKey(index, "Vendor").c_str(), textOf(record.vendor).c_str());
    group.setWideString(classKey(index, "Version").c_str(), textOf(record.version).c_str());
    group.setWideString(classKey(index, "SdkVersion").c_str(), textOf(record.sdkVersion).c_str());
}

// A class record from the cache group; false when the class ID does not parse or the
// cardinality, category or name is missing.
bool readClassEntries(const FDefaults& group, std::int32_t index, PluginClassInfoUnicode& record)
{
    record = {};
    const char* classId = group.getString(classKey(index, "CID").c_str());
    FUID parsed;
    std::int32_t cardinality = 0;
    const char* category = group.getString(classKey(index, "Category").c_str());
    const char16_t* name = group.getWideString(classKey(index, "Name").c_str());
    // Without these entries a class can be neither identified nor registered, so the record is
    // refused before any of it is filled in.
    if (!classId || !parsed.fromString(classId) || !group.getInt(classKey(index, "Cardinality").c_str(), &cardinality)
        || !category || !name)
        return false;
    std::memcpy(record.classId, parsed.bytes(), sizeof record.classId);
    record.cardinality = cardinality;
    fill(record.category, category);
    fill(record.name, name);
    std::int32_t classFlags = 0;
    if (group.getInt(classKey(index, "ClassFlags").c_str(), &classFlags))
        record.classFlags = std::uint32_t(classFlags);
    // From here on the entries are optional: fill takes a null text as empty, and the flags above
    // stay 0 when they are missing.
    fill(record.subCategories, group.getString(classKey(index, "SubCategories").c_str()));
    fill(record.vendor, group.getWideString(classKey(index, "Vendor").c_str()));
    fill(record.version, group.getWideString(classKey(index, "Version").c_str()));
    fill(record.sdkVersion, group.getWideString(classKey(index, "SdkVersion").c_str()));
    return true;
}

void writeFactoryEntries(FDefaults& group, const PluginFactoryInfo& info, std::int32_t classCount)
{
    group.setString("Vendor", textOf(info.vendor).c_str());
    group.setString("Url", textOf(info.url).c_str());
    group.setString("Email", textOf(info.email).c_str());
    group.setInt("Flags", info.flags);
    // A discardable factory gets -1 because addFactoryClasses writes no class entries for it. With
    // 3 classes, the entry is -1 for a discardable factory and 3 for any other.
    group.setInt("NumClasses", (info.flags & PluginFactoryInfo::kClassesDiscardable) ? -1 : classCount);
}

PluginFactoryInfo readFactoryEntries(const FDefaults& group)
{
    PluginFactoryInfo info {};
    fill(info.vendor, group.getString("Vendor"));
    fill(info.url, group.getString("Url"));
    fill(info.email, group.getString("Email"));
    std::int32_t flags = 0;
    if (group.getInt("Flags", &flags))
        info.flags = flags;
    return info;
}

bool registerModuleFileType()
{
    if (FComponentRegistry* registry = globalComponentRegistry())
        FFileType::registerType(registry->getModuleFileType());
    return true;
}

const OneTimeProcedure kModuleFileTypeInit(
    OneTimeProcedure::Kind::Init, &registerModuleFileType, FComponentRegistry::kClassName, 0);

} // namespace

IPtr<FModuleBase> FComponentRegistry::createModule(const FNPath& path)
{
    return makeObject<FModule>(&path);
}

// Descriptions point to their modules, so they are released while the modules still exist.
void FComponentRegistry::clear()
{
    releaseDescriptions();
    FModuleManager::clear();
}

bool FComponentRegistry::acceptsFactory(IPluginFactory& factory) const
{
    const std::int32_t count = factory.countClasses();
    // Without classes there is no category to object to, so the factory passes even when no
    // category has been accepted yet.
    if (count <= 0)
        return true;
    const std::lock_guard guard(lock());
    // An empty list accepts nothing; it does not mean that there is no restriction.
    if (m_acceptedCategories.empty())
        return false;
    // The factory is accepted or refused as a whole: one unreadable class or one category outside
    // the list, compared exactly and with case, refuses all of its classes.
    for (std::int32_t index = 0; index < count; ++index) {
        PluginClassInfo info {};
        if (factory.getClassInfo(index, &info) != kResultOk)
            return false;
        const std::string category = textOf(info.category);
        if (std::find(m_acceptedCategories.begin(), m_acceptedCategories.end(), category) == m_acceptedCategories.end())
            return false;
    }
    return true;
}

bool FComponentRegistry::isUncachedClassName(const char16_t* name) const
{
    const std::lock_guard guard(lock());
    return std::any_of(m_uncachedClassNames.begin(), m_uncachedClassNames.end(),
        [&](const String& uncached) { return uncached.compare(ConstString(name), CaseMode::Sensitive) == 0; });
}

bool FComponentRegistry::readModuleCache(FDefaults& group, FModuleBase& moduleBase)
{
    FModule* module = castObject<FModule>(static_cast<CmObject*>(&moduleBase));
    if (module == nullptr)
        return false;
    // Has to come before addModuleClass, because the FPluginComponent constructor takes the url
    // and email, and the vendor when the class names none, from the module's factory info.
    module->setFactoryInfo(readFactoryEntries(group));
    const std::int32_t flags = module->getFactoryInfo().flags;
    // The classes of such a factory are not kept in the cache, so they have to be asked from the
    // factory itself.
    if (flags & PluginFactoryInfo::kClassesDiscardable)
        return false;
    // A factory without the Unicode flag must pass the category check even when its classes are
    // cached, so the factory is fetched here although the records come from the cache.
    if (!(flags & PluginFactoryInfo::kUnicode)) {
        IPluginFactory* factory = module->getFactory(true);
        const bool accepted = factory && acceptsFactory(*factory);
        static_cast<void>(module->releaseUse()); // lets the module go again
        if (!accepted)
            return false;
    }
    // Listeners hear this before the class entries are checked, so a call to moduleRestored does
    // not promise that any class follows.
    tellListeners([&](ComponentRegistry::IListener& listener) { listener.moduleRestored(module); });
    std::int32_t count = 0;
    if (!group.getInt("NumClasses", &count) || count <= 0)
        return false;
    // All records are read before the first is added. If the third of three entries is broken or
    // has an uncached name, the first two are not registered either and the registry stays as it
    // was.
    std::vector<PluginClassInfoUnicode> records;
    for (std::int32_t index = 0; index < count; ++index) {
        PluginClassInfoUnicode record;
        if (!readClassEntries(group, index, record) || isUncachedClassName(textOf(record.name).c_str()))
            return false;
        records.push_back(record);
    }
    const std::vector<ComponentRegistry::IPluginInitHook*> hooks = initHooks();
    for (std::int32_t index = 0; index < count; ++index) {
        const PluginClassInfoUnicode& record = records[std::size_t(index)];
        // A class already registered under the same ID and category is kept and this one passed
        // over, which still counts as success. The index is not renumbered: when class 0 is
        // skipped, hooks get class 1 with index 1, matching its "Class 01 - " keys.
        if (findDescriptionByClassID(FUID(record.classId), textOf(record.category).c_str()))
            continue;
        addModuleClass(*module, record, nullptr, relativeModuleFolder(*module->getPath()).c_str());
        for (ComponentRegistry::IPluginInitHook* hook : hooks)
            hook->classRestored(module, &record, index, &group);
    }
    return true;
}

bool FComponentRegistry::loadModuleClasses(FDefaults& group, FModuleBase& moduleBase)
{
    FModule* module = castObject<FModule>(static_cast<CmObject*>(&moduleBase));
    // A module known to bring no class is turned away here, before listeners are told and before
    // its factory is requested.
    if (module == nullptr || !module->getPath() || hasFailed(*module->getPath()))
        return false;
    tellListeners([&](ComponentRegistry::IListener& listener) { listener.moduleLoading(module); });
    bool added = false;
    IPluginFactory* factory = module->getFactory(true);
    const std::int32_t count = factory ? factory->countClasses() : 0;
    if (count > 0) {
        PluginFactoryInfo info {};
        // A factory that gives no info is treated as having flags 0: its categories must be
        // accepted, and its classes are written to the cache.
        if (factory->getFactoryInfo(&info) != kResultOk)
            info = {};
        module->setFactoryInfo(info);
        writeFactoryEntries(group, info, count);
        // A refusal is not remembered as a failure, so the module can be tried again, for example
        // after addAcceptedCategory has extended the list.
        if (!(info.flags & PluginFactoryInfo::kUnicode) && !acceptsFactory(*factory)) {
            static_cast<void>(module->releaseUse()); // lets the module go again
            return false;
        }
        added = addFactoryClasses(*module, *factory, group);
    }
    static_cast<void>(module->releaseUse()); // the module unloads: at once during a scan
    // This covers a missing factory, one without classes, and one whose classes were all
    // unreadable or already registered.
    if (!added)
        rememberFailed(*module->getPath());
    return added;
}

bool FComponentRegistry::addFactoryClasses(FModule& module, IPluginFactory& factory, FDefaults& group)
{
    const IPtr<IPluginFactory2> factory2 = queryAs<IPluginFactory2>(&factory);
    const IPtr<IPluginFactory3> factory3 = queryAs<IPluginFactory3>(&factory);
    const bool cached = !(module.getFactoryInfo().flags & PluginFactoryInfo::kClassesDiscardable);
    const std::vector<ComponentRegistry::IPluginInitHook*> hooks = initHooks();
    const std::u16string subFolder = relativeModuleFolder(*module.getPath());
    bool added = false;
    const std::int32_t count = factory.countClasses();
    for (std::int32_t index = 0; index < count; ++index) {
        PluginClassInfoUnicode record;
        // One unreadable or already registered class does not stop the others. A duplicate is the
        // same class ID in the same category.
        if (!readClassRecord(factory, factory2.get(), factory3.get(), index, record)
            || findDescriptionByClassID(FUID(record.classId), textOf(record.category).c_str()))
            continue;
        if (cached)
            writeClassEntries(group, index, record);
        FPluginComponent* description = addModuleClass(module, record, nullptr, subFolder.c_str());
        tellListeners(
            [&](ComponentRegistry::IListener& listener) { listener.moduleComponentAdded(&module, description); });
        // Hooks come after the listeners and after the class entries were written, so for a cached
        // factory they find those entries in the group and can put their own beside them.
        for (ComponentRegistry::IPluginInitHook* hook : hooks)
            hook->classLoaded(&module, &record, index, &group);
        added = true;
    }
    return added;
}

// The registry takes over the description's reference. The returned pointer is borrowed and valid
// only while the registry keeps the description, so callers use it at once.
FPluginComponent* FComponentRegistry::addModuleClass(
    FModule& module, const PluginClassInfoUnicode& record, const char16_t* path, const char16_t* subFolder)
{
    auto description = makeObject<FPluginComponent>(&module, record, path);
    description->setSubFolder(subFolder);
    // Fetched before take() gives the pointer away.
    FPluginComponent* added = description.get();
    addDescription(description.take());
    return added;
}

std::u16string FComponentRegistry::relativeModuleFolder(const FPath& modulePath) const
{
    const FNPath* scanned = getFolderBeingScanned();
    // Outside a folder scan there is no root to measure from, so the sub folder is empty.
    if (scanned == nullptr)
        return {};
    String root;
    scanned->getFullPath(root);
    // A module is a bundle: its folder is the one that holds the bundle.
    String folder(modulePath.getFolder());
    // The trailing slash is dropped so that a module lying directly in the root gives a folder of
    // the root's own length. A lone "/" is kept.
    if (folder.length() > 1 && folder.text16()[folder.length() - 1] == u'/')
        folder.remove(folder.length() - 1);
    // Only the first root.length() characters are compared, without regard to case; a module from
    // elsewhere gets no sub folder.
    if (folder.compare(root, root.length(), CaseMode::Insensitive) != 0)
        return {};
    // The extra 1 skips the slash after the root. With root "/A/B" and folder "/A/B/C", 5
    // characters are skipped and "C" remains. With the folder equal to the root, min gives 4
    // instead of 5 and the result is empty rather than a read past the end.
    const std::int32_t skipped = std::min(root.length() + 1, folder.length());
    return std::u16string(folder.text16() + skipped);
}

std::int32_t FComponentRegistry::registerFactory(IPluginFactory* factory, FUnknown* locationProvider)
{
    FModule* owner = nullptr;
    // The owner is found by comparing factory pointers. getFactory(false) is used so that the
    // search does not load modules; a null factory finds no owner.
    for (std::int32_t index = 0; factory && owner == nullptr && index < countModules(); ++index) {
        FModule* module = castObject<FModule>(static_cast<CmObject*>(getModule(index)));
        if (module && module->getFactory(false) == factory)
            owner = module;
    }
    if (owner == nullptr)
        return kFactoryNotLoaded;
    const IPtr<IPluginFactory2> factory2 = queryAs<IPluginFactory2>(factory);
    const IPtr<IPluginFactory3> factory3 = queryAs<IPluginFactory3>(factory);
    const IPtr<IComponentLocationProvider> provider = queryAs<IComponentLocationProvider>(locationProvider);
    const std::int32_t count = factory->countClasses();
    for (std::int32_t index = 0; index < count; ++index) {
        PluginClassInfoUnicode record;
        if (!readClassRecord(*factory, factory2.get(), factory3.get(), index, record)
            || findDescriptionByClassID(FUID(record.classId), textOf(record.category).c_str()))
            continue;
        std::array<char16_t, 1024> modulePath {};
        std::array<char16_t, 1024> subFolder {};
        // An empty path is a valid answer: the description then has no path of its own and
        // getModulePath falls back to the owner module's path.
        if (!provider
            || provider->getModulePath(&record, modulePath.data(), std::int32_t(modulePath.size())) != kResultOk)
            modulePath[0] = 0;
        if (!provider || provider->getSubFolder(&record, subFolder.data(), std::int32_t(subFolder.size())) != kResultOk)
            subFolder[0] = 0;
        // A provider may fill the whole buffer: its texts end at the buffer's end.
        modulePath.back() = 0;
        subFolder.back() = 0;
        // Unlike the scanning functions, this tells neither listeners nor hooks and writes no
        // cache entries. The result is kResultOk even when every class was skipped.
        addModuleClass(*owner, record, modulePath.data(), subFolder.data());
    }
    return kResultOk;
}

std::int32_t FComponentRegistry::releaseComponent(FUnknown* instance)
{
    if (instance == nullptr)
        return 0;
    FModule* module = nullptr;
    // An object answers the FUnknown query with the same pointer whichever of its interfaces is
    // asked, so the caller may pass any of them and still match the pointer noted by
    // createUnknown.
    if (FUnknown* view = queryAs<FUnknown>(instance).get()) { // only compared: the answer's reference is gone
        const std::lock_guard guard(lock());
        for (auto category = m_categories.begin(); module == nullptr && category != m_categories.end(); ++category) {
            for (const IPtr<FComponentDescription>& description : category->second) {
                auto* plugin = castObject<FPluginComponent>(static_cast<CmObject*>(description.get()));
                // Lock order: the registry's lock is held while forgetPlainInstance takes the
                // description's own. Taking them the other way round elsewhere could deadlock.
                if (plugin && plugin->forgetPlainInstance(view)) {
                    module = plugin->getModule();
                    break;
                }
            }
        }
    }
    // Must precede releaseUse: if this is the last reference, the object's destructor runs code of
    // the module, which must still be loaded.
    const std::uint32_t remaining = instance->release(); // the caller's reference, as given back
    // For an instance made by createUnknown without a wrapper the answer comes from the module's
    // use count, for any other object from its reference count.
    return module ? module->releaseUse() : std::int32_t(remaining);
}

bool FComponentRegistry::setNonDiscardable(const FUID& classId, bool nonDiscardable)
{
    const IPtr<FComponentDescription> description = findDescriptionByClassID(classId);
    auto* plugin = description ? castObject<FPluginComponent>(static_cast<CmObject*>(description.get())) : nullptr;
    if (plugin == nullptr || plugin->getModule() == nullptr)
        return false;
    // The setting belongs to the module, so it holds for all classes of that module and not just
    // for the one named.
    plugin->getModule()->setNeverUnload(nonDiscardable);
    return true;
}

void FComponentRegistry::addAcceptedCategory(const char* category)
{
    const std::lock_guard guard(lock());
    // A null category is stored as an empty text, which also makes the list non-empty for
    // acceptsFactory.
    m_acceptedCategories.emplace_back(category ? category : "");
}

void FComponentRegistry::addUncachedClassName(const char16_t* name)
{
    const std::lock_guard guard(lock());
    m_uncachedClassNames.emplace_back(name ? name : u"");
}

void FComponentRegistry::addPluginWrapper(const char* category, FPluginWrapper::WrapFunction wrap)
{
    FPluginWrapper::add(makeObject<FPluginWrapper>(category, FUID(), wrap));
}

void FComponentRegistry::addPluginWrapperForInterface(const FUID& interfaceId, FPluginWrapper::WrapFunction wrap)
{
    FPluginWrapper::add(makeObject<FPluginWrapper>("", interfaceId, wrap));
}

// Only the first wrapper that applies to the instance is asked, and its answer is final even when
// null; createInstance instead goes on to the next. There is no description here, so categories
// play no part and the function gets null for description and context.
IPtr<FUnknown> FComponentRegistry::wrapInstance(FUnknown* instance)
{
    for (const IPtr<FPluginWrapper>& wrapper : FPluginWrapper::list()) {
        if (!wrapper->appliesToInstance(instance))
            continue;
        const auto temporary = makeObject<CmDelegatingUnknown>(instance, nullptr);
        return adopt(wrapper->getWrapFunction()(temporary.get(), nullptr, nullptr));
    }
    return {};
}

void FComponentRegistry::addPluginInitHook(ComponentRegistry::IPluginInitHook* hook)
{
    if (ModuleLists* lists = moduleLists(); lists && hook) {
        const std::lock_guard guard(lists->lock);
        lists->initHooks.push_back(hook);
    }
}

void FComponentRegistry::removePluginInitHook(ComponentRegistry::IPluginInitHook* hook)
{
    if (ModuleLists* lists = moduleLists()) {
        const std::lock_guard guard(lists->lock);
        // Takes out one entry only: a hook added twice is called twice per class and needs two
        // removals. An unknown hook is ignored.
        if (const auto found = std::find(lists->initHooks.begin(), lists->initHooks.end(), hook);
            found != lists->initHooks.end())
            lists->initHooks.erase(found);
    }
}
