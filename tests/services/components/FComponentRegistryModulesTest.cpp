/*
 * Runs the component registry against plug-in bundles copied into the fixture's folders and
 * follows scanning, the module cache, instance creation, wrappers and init hooks. A test copies
 * its bundle first, then scans, then looks descriptions up as FPluginComponent to reach the module
 * behind them. What happened is read from the registry, from the cache loaded back from the
 * preferences, and from countLog, whose counts tell how often a bundle was entered and left and
 * how often it made or destroyed an instance. Wrappers stay for the whole process, so shared
 * globals switch what they answer.
 */
#include "services/components/FComponentRegistry.h"

#include "attributes/preferences/FPlugDefaults.h"
#include "objects/CmDelegatingUnknown.h"
#include "services/MainThreadPass.h"
#include "services/components/FPluginComponent.h"
#include "services/components/IPluginInitHook.h"
#include "services/components/StandardPluginContext.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "services/modules/FModule.h"
#include "tests/services/modules/TestBundles.h"

#include <array>
#include <cstdio>
#include <memory>

using namespace TestBundle;

namespace {

// The group that scanning the "TestComponents" bundle leaves in the saved cache; tests read it,
// and one damages it on purpose.
constexpr const char* kCacheGroup = "Components/TestComponents";

class FComponentRegistryModules : public ModuleFolder {
protected:
    // Answers how many modules were kept, not how many classes: a bundle with two classes gives 1,
    // a refused one gives 0.
    std::int32_t scan(const std::filesystem::path& folder)
    {
        return m_registry.scanFolder(*nativeFolder(folder), nullptr);
    }
    // The cache as a fresh process reads it from the preferences folder.
    [[nodiscard]] static IPtr<FPlugDefaults> savedCache()
    {
        auto cache = makeObject<FPlugDefaults>();
        // EXPECT does not leave the function when loading fails, so callers test the group they
        // ask for before they use it.
        EXPECT_TRUE(cache->load(FModuleManager::kCacheName, FModuleManager::kCacheRootName));
        return cache;
    }
    // Delayed unloading moves on with these passes, so a test must run them by hand before it can
    // see a module go.
    static void dispatch(int passes)
    {
        for (int pass = 0; pass < passes; ++pass)
            Services::runMainThreadPass();
    }
    // Narrows the found description to the plug-in kind, through which the tests reach the module
    // and the list of plain instances.
    [[nodiscard]] IPtr<FPluginComponent> component(const char* name) const
    {
        const IPtr<FComponentDescription> description = m_registry.findDescription(kCategory, name);
        auto* plugin = castObject<FPluginComponent>(static_cast<CmObject*>(description.get()));
        return IPtr<FPluginComponent>(plugin);
    }

    // A member of the derived class, so it is destroyed before the ModuleFolder part of the
    // fixture.
    FComponentRegistry m_registry;
};

TEST_F(FComponentRegistryModules, RegistersAndCachesTheClassesOfABundle)
{
    copyBundle("TestComponents", components());
    EXPECT_EQ(scan(components()), 1);
    ASSERT_EQ(m_registry.countComponents(kCategory), 2);

    const IPtr<FPluginComponent> first = component(kFirstName);
    const IPtr<FPluginComponent> second = component(kSecondName);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getClassID(), kFirstClassId);
    EXPECT_EQ(first->getCardinality(), 1);
    EXPECT_EQ(second->getCardinality(), 0x7FFFFFFF) << "any cardinality but 1 means many";
    // Without a vendor of its own a class takes the factory's maker; either way the factory's
    // web address and e-mail.
    EXPECT_EQ(String(first->getVendor()).compare(ConstString(kFactoryVendor)), 0);
    EXPECT_EQ(String(second->getVendor()).compare(ConstString(kSecondVendor)), 0);
    for (const IPtr<FPluginComponent>& plugin : { first, second }) {
        EXPECT_EQ(String(plugin->getUrl()).compare(ConstString(kFactoryUrl)), 0);
        EXPECT_EQ(String(plugin->getEmail()).compare(ConstString(kFactoryEmail)), 0);
        EXPECT_EQ(String(plugin->getSubFolder()).compare(ConstString(u"")), 0);
        EXPECT_EQ(String(plugin->getModuleName()).compare(ConstString(u"TestComponents.bundle")), 0);
    }
    EXPECT_FALSE(first->getModule()->isLoaded()) << "read during a scan, the module unloaded at once";

    // Nothing here calls save: the scan itself must have written the cache.
    const IPtr<FPlugDefaults> cache = savedCache();
    FDefaults* group = cache->getGroup(kCacheGroup, FModuleManager::kCacheVersion, false);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getInt("NumClasses"), 2);
    char firstId[FUID::kPlainTextSize];
    kFirstClassId.toString(firstId);
    char secondId[FUID::kPlainTextSize];
    kSecondClassId.toString(secondId);
    // The keys carry a two-digit index that starts at zero, so with two classes the last one is
    // "Class 01".
    EXPECT_STREQ(group->getString("Class 00 - CID"), firstId);
    EXPECT_STREQ(group->getString("Class 01 - CID"), secondId);
    EXPECT_STREQ(group->getString("Class 01 - Category"), kCategory);
    EXPECT_TRUE(group->hasValue(FModuleManager::kLastModifiedKey));
}

TEST_F(FComponentRegistryModules, AFreshProcessRestoresTheClassesWithoutLoadingTheBundle)
{
    copyBundle("TestComponents", components());
    EXPECT_EQ(scan(components()), 1);
    // The one entry comes from the scan in this process. The count must still be 1 after the
    // second process has run.
    ASSERT_EQ(countLog("TestComponents entry"), 1);

    // The quotes keep the shell from splitting folder names that contain spaces.
    const std::string command
        = std::string(MODULE_CACHE_PROBE) + " '" + preferences().string() + "' '" + components().string() + "'";
    // The deleter closes the pipe and waits for the child when the scope ends. A unique_ptr does
    // not call it for null, so a failed popen never reaches pclose.
    const std::unique_ptr<FILE, decltype(&::pclose)> probe(::popen(command.c_str(), "r"), &::pclose);
    ASSERT_TRUE(probe);
    std::array<char, 128> output {};
    ASSERT_NE(std::fgets(output.data(), int(output.size()), probe.get()), nullptr);
    // fgets keeps the line end, so it belongs to the expected text.
    EXPECT_STREQ(output.data(), "modules=1 classes=2\n");
    EXPECT_EQ(countLog("TestComponents entry"), 1) << "the second process did not load the bundle";
}

TEST_F(FComponentRegistryModules, ACacheGroupWithAnIncompleteClassRegistersNothingAndTheModuleIsLoaded)
{
    copyBundle("TestComponents", components());
    {
        // This registry fills the cache and ends, so that m_registry starts without any class and
        // has to work from the file.
        FComponentRegistry first;
        EXPECT_EQ(first.scanFolder(*nativeFolder(components()), nullptr), 1);
    }
    {
        const IPtr<FPlugDefaults> cache = savedCache();
        FDefaults* group = cache->getGroup(kCacheGroup, FModuleManager::kCacheVersion, false);
        ASSERT_NE(group, nullptr);
        // The group now claims three classes where two are stored, and the second of those loses
        // its name. The first class is still complete, so the test shows that not even the good
        // part of a damaged group is registered.
        group->setInt("NumClasses", 3);
        static_cast<void>(group->removeValue("Class 01 - Name"));
        // Without saving, the next scan would read the undamaged file.
        ASSERT_TRUE(cache->save(FModuleManager::kCacheName, FModuleManager::kCacheRootName));
    }
    struct RestoreCounter : ComponentRegistry::IListener {
        void componentAdded(FComponentDescription*) override { }
        void componentRemoved(FComponentDescription*) override { }
        void moduleRestored(FModule*) override { ++restored; }
        void moduleLoading(FModule*) override { ++loading; }
        void moduleComponentAdded(FModule*, FComponentDescription*) override { ++loadedClasses; }
        int restored = 0;
        int loading = 0;
        int loadedClasses = 0;
    } counter;
    m_registry.addListener(&counter);
    EXPECT_EQ(scan(components()), 1);
    // The counter is local while the registry belongs to the fixture, so it is taken out before it
    // goes.
    m_registry.removeListener(&counter);
    // The restoring is told once although its classes are refused, and the module is then loaded
    // as well.
    EXPECT_EQ(counter.restored, 1);
    EXPECT_EQ(counter.loading, 1);
    EXPECT_EQ(counter.loadedClasses, 2) << "both classes come from the loaded factory";
    EXPECT_EQ(m_registry.countComponents(kCategory), 2);
    // One entry from the registry that filled the cache and one from the scan after the damage.
    EXPECT_EQ(countLog("TestComponents entry"), 2);
    const IPtr<FPlugDefaults> cache = savedCache();
    FDefaults* rewritten = cache->getGroup(kCacheGroup, FModuleManager::kCacheVersion, false);
    ASSERT_NE(rewritten, nullptr);
    // The classes read from the loaded factory replace the damaged group, so the false count of 3
    // is back at 2.
    EXPECT_EQ(rewritten->getInt("NumClasses"), 2);
}

TEST_F(FComponentRegistryModules, AFactoryWithoutUnicodeRecordsNeedsAcceptedCategories)
{
    copyBundle("BasicComponents", components());
    EXPECT_EQ(scan(components()), 0) << "refused while no category is accepted";
    EXPECT_EQ(m_registry.countComponents(kCategory), 0);

    // Each call uses a registry of its own, so the second one meets a cache written by the first
    // and nothing else from it.
    auto scanAccepting = [&] {
        FComponentRegistry registry;
        registry.addAcceptedCategory(kCategory);
        EXPECT_EQ(registry.scanFolder(*nativeFolder(components()), nullptr), 1);
        EXPECT_EQ(registry.countComponents(kCategory), 2);
        const IPtr<FComponentDescription> second = registry.findDescription(kCategory, kSecondName);
        EXPECT_TRUE(second && String(second->getVersion()).compare(ConstString(kVersion)) == 0);
    };
    scanAccepting();
    // Taken as a starting value, because only what the second accepting scan adds is being tested.
    const long entries = countLog("BasicComponents entry");
    scanAccepting();
    EXPECT_EQ(countLog("BasicComponents entry"), entries + 1) << "loaded again to test its categories";
}

TEST_F(FComponentRegistryModules, PlainInstancesKeepTheModuleUntilGivenBack)
{
    // The host's context answers the probe; the bundle's factory and instances get it.
    struct HostProbe : FUnknown {
        ResultCode queryInterface(const TUID& iid, void** object) override
        {
            *object = iidEqual(iid, kHostProbeIid) ? this : nullptr;
            return *object ? kResultOk : kNoInterface;
        }
        // The object lives on the stack, so counting is replaced by a constant and release never
        // deletes it.
        std::uint32_t addRef() override { return 1; }
        std::uint32_t release() override { return 1; }
    } host;
    // Has to be in place before the scan, since the bundle asks the context each time it is loaded
    // and the log count below includes the scan.
    StandardPluginContext::addInterface(&host);
    copyBundle("TestComponents", components());
    ASSERT_EQ(scan(components()), 1);
    const IPtr<FPluginComponent> first = component(kFirstName);
    ASSERT_TRUE(first);
    FModule* module = first->getModule();

    // Asked for without a wrapper. The component then keeps the instance in a list of its own, and
    // the instance counts as one use of the module.
    const IPtr<FUnknown> plain = first->createUnknown(false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(module->getUseCount(), 1);
    EXPECT_EQ(countLog("TestComponents context answers"), 2) << "loaded for the scan, then for the instance";
    const IPtr<ITestComponent> probe = queryAs<ITestComponent>(plain.get());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->getHostContext(), StandardPluginContext::getContext());

    // releaseComponent consumes one reference while the holder named plain still has its own, so
    // another is added here. Without it the object would be released once too often.
    plain.get()->addRef(); // the reference given back
    // For a plain instance of a plug-in the answer is the number of uses the module has left, here
    // 1 - 1 = 0, and not the object's reference count.
    EXPECT_EQ(m_registry.releaseComponent(plain.get()), 0) << "the module's remaining uses";
    EXPECT_EQ(module->getUseCount(), 0);
    EXPECT_FALSE(first->forgetPlainInstance(plain.get())) << "it left the component's list";
    EXPECT_EQ(countLog("TestComponents destroy A"), 0) << "the test still holds its reference";

    // An object that belongs to no module takes the other path: its count goes from 1 to 2 by
    // addRef, and the answer is the 1 that release leaves.
    auto other = makeObject<CmObject>();
    other->addRef();
    EXPECT_EQ(m_registry.releaseComponent(static_cast<FObject*>(other.get())), 1u) << "another object is released";
    // The probe is a local object, so the context must let go of it before the test ends.
    StandardPluginContext::removeInterface(&host);
}

TEST_F(FComponentRegistryModules, WrappedInstancesUnloadTheModuleOnceAfterTheLast)
{
    copyBundle("TestComponents", components());
    ASSERT_EQ(scan(components()), 1);
    const IPtr<FPluginComponent> second = component(kSecondName);
    ASSERT_TRUE(second);
    FModule* module = second->getModule();
    // Three instances share a single loading of the module, and each wrapper holds one use of it.
    std::vector<IPtr<FUnknown>> instances;
    for (int index = 0; index < 3; ++index)
        instances.push_back(second->createInstance(nullptr));
    for (const IPtr<FUnknown>& instance : instances)
        ASSERT_TRUE(queryAs<ITestComponent>(instance.get())) << "the wrapper answers for its instance";
    EXPECT_EQ(module->getUseCount(), 3);
    EXPECT_EQ(countLog("TestComponents entry"), 2) << "loaded once for the scan, once on demand";
    // Dropping the last wrapper brings the uses to zero but does not unload at once, so the module
    // is still loaded until the passes below have run.
    instances.clear();
    EXPECT_EQ(countLog("TestComponents destroy B"), 3);
    EXPECT_TRUE(module->isLoaded());
    // One pass more than the delay, so that the unloading has taken place when the loop ends.
    dispatch(FModuleBase::kUnloadDelayPasses + 1);
    EXPECT_FALSE(module->isLoaded());
    // Every entry has its exit: one pair for the scan, one for the three instances.
    EXPECT_EQ(countLog("TestComponents exit"), 2);
}

TEST_F(FComponentRegistryModules, ModulesThatBringNoClassAreDropped)
{
    copyBundle("RefusingComponents", components());
    // The same classes under another bundle name; with the copy in "Sub" they exist twice, and
    // only one of the two modules can bring them.
    copyBundle("TestComponents", components(), "Duplicate");
    std::filesystem::create_directory(components() / "Sub");
    copyBundle("TestComponents", components() / "Sub");
    EXPECT_EQ(scan(components()), 1) << "the second copy's classes are registered already";
    EXPECT_EQ(m_registry.countModules(), 1);
    EXPECT_EQ(m_registry.countComponents(kCategory), 2);
    // The refusing bundle must not be told to exit, although it is dropped.
    EXPECT_EQ(countLog("RefusingComponents exit"), 0);
}

TEST_F(FComponentRegistryModules, ClassesInSubFoldersKnowTheirSubFolder)
{
    // Both levels are created here, because the bundle is copied into the deeper one.
    std::filesystem::create_directories(components() / "Sub" / "Deeper");
    copyBundle("TestComponents", components() / "Sub" / "Deeper");
    ASSERT_EQ(scan(components()), 1);
    const IPtr<FPluginComponent> first = component(kFirstName);
    ASSERT_TRUE(first);
    // The sub folder is told relative to the scanned folder, with a slash between the levels and
    // without the bundle's own name.
    EXPECT_EQ(String(first->getSubFolder()).compare(ConstString(u"Sub/Deeper")), 0);
}

TEST_F(FComponentRegistryModules, RegisteringAFactoryNoModuleHoldsAnswersTwo)
{
    copyBundle("TestComponents", components());
    ASSERT_EQ(scan(components()), 1);
    FModule* module = component(kFirstName)->getModule();
    // The call names a class, but the mark lands on the module that holds it.
    EXPECT_TRUE(m_registry.setNonDiscardable(kFirstClassId, true));
    EXPECT_TRUE(module->isNeverUnload());
    EXPECT_FALSE(m_registry.setNonDiscardable(FUID(1, 2, 3, 4), true));
    // The answer 2 means that no module holds the factory. Below, the factory of a known module
    // answers 0.
    EXPECT_EQ(m_registry.registerFactory(nullptr, nullptr), 2);
    // The scan left the module unloaded, so asking for the factory brings it back.
    IPluginFactory* factory = module->getFactory(true);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(m_registry.registerFactory(factory, nullptr), 0);
    EXPECT_EQ(m_registry.countComponents(kCategory), 2) << "classes registered already are not added again";
    // Takes back the mark set above and unloads by hand, so that the test does not leave the
    // bundle loaded.
    module->setNeverUnload(false);
    module->unload();
}

// The process keeps its wrappers for good: these answer as a test tells them, and pass the wrapper
// object through (as if they were not there) otherwise.
enum class WrapAnswer { PassThrough, Refuse, Replace };
// Both answers must be set back to PassThrough after use: the wrappers stay registered, and any
// other value would change the instances of later tests.
std::atomic<WrapAnswer> g_firstAnswer = WrapAnswer::PassThrough;
std::atomic<WrapAnswer> g_secondAnswer = WrapAnswer::PassThrough;

// What a replacing wrapper hands out: an object that holds the wrapper object.
class Replacement : public CmObject {
    DECLARE_FOBJECT_CLASS(Replacement, CmObject, "Replacement")

    explicit Replacement(CmDelegatingUnknown* wrapped)
        : held(wrapped)
    { }
    // Keeps the wrapper alive, and through it the instance and its use of the module, until the
    // replacement itself goes.
    IPtr<CmDelegatingUnknown> held;
};

// The wrapper comes in borrowed, while the result must be null or carry a reference for the
// caller.
FUnknown* answerWith(WrapAnswer answer, CmDelegatingUnknown* wrapper)
{
    switch (answer) {
    case WrapAnswer::Refuse:
        return nullptr;
    case WrapAnswer::Replace:
        return static_cast<FObject*>(new Replacement(wrapper));
    case WrapAnswer::PassThrough:
        break;
    }
    // The caller gets a reference of its own, just as it does with a newly made replacement.
    // Without this one the wrapper would be destroyed while it is still handed out.
    wrapper->addRef();
    return static_cast<FObject*>(wrapper);
}

// A function pointer carries no state, so each wrapper needs its own function to read its own
// answer.
FUnknown* firstWrap(CmDelegatingUnknown* wrapper, FComponentDescription*, FUnknown*)
{
    return answerWith(g_firstAnswer, wrapper);
}

FUnknown* secondWrap(CmDelegatingUnknown* wrapper, FComponentDescription*, FUnknown*)
{
    return answerWith(g_secondAnswer, wrapper);
}

TEST_F(FComponentRegistryModules, WrappersReplaceOrRefuseNewInstances)
{
    // A local static is set up once per process, so running the test repeatedly does not register
    // the wrappers a second time.
    static const bool added = [this] {
        m_registry.addPluginWrapper(kCategory, &firstWrap);
        m_registry.addPluginWrapperForInterface(ITestComponent::iid, &secondWrap);
        return true;
    }();
    ASSERT_TRUE(added);
    copyBundle("TestComponents", components());
    ASSERT_EQ(scan(components()), 1);
    const IPtr<FPluginComponent> first = component(kFirstName);
    ASSERT_TRUE(first);
    FModule* module = first->getModule();

    struct Case {
        WrapAnswer first, second;
        const char* handedOut; // what creation hands out, null for nothing
    };
    // A single refusal does not stop the creation as long as the other wrapper answers, and a
    // replacement wins over a refusal in either position. Only two refusals leave the caller with
    // nothing.
    const Case cases[] = {
        { WrapAnswer::PassThrough, WrapAnswer::Refuse, "CmDelegatingUnknown" },
        { WrapAnswer::Refuse, WrapAnswer::PassThrough, "CmDelegatingUnknown" },
        { WrapAnswer::Refuse, WrapAnswer::Replace, "Replacement" },
        { WrapAnswer::Replace, WrapAnswer::Refuse, "Replacement" },
        { WrapAnswer::Refuse, WrapAnswer::Refuse, nullptr },
    };
    for (const Case& c : cases) {
        g_firstAnswer = c.first;
        g_secondAnswer = c.second;
        // Cleared for each case, so that the flag shows whether this creation succeeded.
        first->setAvailable(false);
        IPtr<FUnknown> instance = first->createInstance(nullptr);
        EXPECT_EQ(first->isAvailable(), c.handedOut != nullptr);
        if (c.handedOut == nullptr) {
            EXPECT_FALSE(instance);
            EXPECT_EQ(module->getUseCount(), 0) << "a refused instance keeps no use";
            continue;
        }
        ASSERT_TRUE(instance);
        // The wrapper object answers for its instance; a replacement is an object of its own.
        const bool replaced = castObject<Replacement>(instance.get()) != nullptr;
        EXPECT_EQ(replaced, std::string(c.handedOut) == "Replacement") << c.handedOut;
        EXPECT_EQ(queryAs<ITestComponent>(instance.get()) != nullptr, !replaced) << c.handedOut;
        EXPECT_EQ(module->getUseCount(), 1);
        // Dropping the last holder frees the wrapper and the instance in turn, which gives the use
        // back at once.
        instance = nullptr;
        EXPECT_EQ(module->getUseCount(), 0);
    }
    g_firstAnswer = WrapAnswer::PassThrough;
    g_secondAnswer = WrapAnswer::PassThrough;
    // One creation per case, the refused one included: the wrappers are asked when the instance
    // already exists, and a refused instance is destroyed again.
    EXPECT_EQ(countLog("TestComponents create A"), 5);
    EXPECT_EQ(countLog("TestComponents destroy A"), 5);

    // Outside creation only interface wrappers count, with a wrapper object that holds no module.
    g_secondAnswer = WrapAnswer::Replace;
    const IPtr<FUnknown> plain = first->createUnknown(false);
    const IPtr<FUnknown> wrapped = m_registry.wrapInstance(plain.get());
    EXPECT_TRUE(castObject<Replacement>(wrapped.get()));
    g_secondAnswer = WrapAnswer::PassThrough;
    // This object does not offer ITestComponent, so no interface wrapper applies and the answer is
    // empty.
    EXPECT_FALSE(m_registry.wrapInstance(static_cast<FObject*>(makeObject<CmObject>().get())));
    // The added reference is the one releaseComponent consumes; the holder named plain keeps its
    // own to the end.
    plain.get()->addRef();
    EXPECT_EQ(m_registry.releaseComponent(plain.get()), 0) << "the temporary wrapper took no use of the module";
}

TEST_F(FComponentRegistryModules, InitHooksHearOfEveryClass)
{
    struct Hook : ComponentRegistry::IPluginInitHook {
        void classRestored(FModule*, const PluginClassInfoUnicode* info, std::int32_t index, FDefaults* group) override
        {
            // Joins name and position, so index 1 becomes "@1". This works for the single digits 0
            // to 9.
            restored.push_back(std::u16string(info->name) + u"@" + char16_t(u'0' + index));
            EXPECT_NE(group, nullptr);
        }
        void classLoaded(FModule*, const PluginClassInfoUnicode* info, std::int32_t index, FDefaults* group) override
        {
            loaded.push_back(std::u16string(info->name) + u"@" + char16_t(u'0' + index));
            EXPECT_NE(group, nullptr);
        }
        std::vector<std::u16string> restored;
        std::vector<std::u16string> loaded;
    } hook;
    m_registry.addPluginInitHook(&hook);
    copyBundle("TestComponents", components());
    ASSERT_EQ(scan(components()), 1);
    {
        // The hook was added through m_registry and must hear this registry too, so hooks are not
        // bound to the registry that took them.
        FComponentRegistry fresh;
        EXPECT_EQ(fresh.scanFolder(*nativeFolder(components()), nullptr), 1);
    }
    // The hook is a local object and has to be taken out before it goes.
    m_registry.removePluginInitHook(&hook);
    // The same list for both: the first scan loads each class once and the second restores each
    // once from the cache, in the factory's order.
    const std::vector<std::u16string> expected { u"Test Component A@0", u"Test Component B@1" };
    EXPECT_EQ(hook.loaded, expected);
    EXPECT_EQ(hook.restored, expected);
}

} // namespace
