/*
 * Describes one class of a plug-in module and makes its instances through the module's factory.
 * The constructor turns a class record into description fields and fills gaps from the factory
 * info. Both creation paths hold a use of the module while they work: createInstance lets the
 * registered wrappers replace the instance, while createUnknown returns it wrapped or plain. Each
 * plain instance is noted and keeps one use of the module, until forgetPlainInstance removes the
 * note and its caller gives the use back.
 */
#include "services/components/FPluginComponent.h"

#include "objects/CmDelegatingUnknown.h"
#include "services/components/FPluginWrapper.h"
#include "services/modules/FModule.h"

#include <algorithm>
#include <cstring>

const MetaClass FPluginComponent::kMetaClass("FPluginComponent", nullptr, nullptr, &FComponentDescription::kMetaClass);

namespace {

// A record's texts end at their terminator or at their field's end.
template <std::size_t Size> std::string textOf(const char (&field)[Size])
{
    return std::string(field, ::strnlen(field, Size));
}

template <std::size_t Size> std::u16string textOf(const char16_t (&field)[Size])
{
    return std::u16string(field, std::size_t(std::find(field, field + Size, u'\0') - field));
}

template <std::size_t Size> std::u16string wideTextOf(const char (&field)[Size])
{
    String text(textOf(field).c_str());
    return text.convertTo16Bit() ? std::u16string(text.text16()) : std::u16string();
}

// One use of the module for a scope: it cannot unload while an instance is being made.
class ModuleUse {
public:
    explicit ModuleUse(FModule& module)
        : m_module(module)
    {
        static_cast<void>(m_module.addUse()); // the count is the module's business
    }
    ~ModuleUse() { static_cast<void>(m_module.releaseUse()); }
    ModuleUse(const ModuleUse&) = delete;
    ModuleUse& operator=(const ModuleUse&) = delete;

private:
    FModule& m_module;
};

} // namespace

// A cardinality of 1 is kept; every other value, 0 included, becomes kManyInstances.
FPluginComponent::FPluginComponent(FModule* module, const PluginClassInfoUnicode& info, const char16_t* path)
    : FComponentDescription(textOf(info.category).c_str(), "",
        info.cardinality == 1 ? 1 : FComponentDescription::kManyInstances, nullptr, FUID(info.classId))
    , m_module(module)
    , m_vendor(textOf(info.vendor))
{
    setName(textOf(info.name).c_str());
    setClassFlags(info.classFlags);
    setSubCategories(textOf(info.subCategories).c_str());
    setVersion(textOf(info.version).c_str());
    setSdkVersion(textOf(info.sdkVersion).c_str());
    if (module) {
        const PluginFactoryInfo& factory = module->getFactoryInfo();
        if (m_vendor.empty())
            m_vendor = wideTextOf(factory.vendor);
        // The url and email come from the factory even when the class names its own vendor. With
        // no vendor on either side they stay empty.
        if (!m_vendor.empty()) {
            m_url = wideTextOf(factory.url);
            m_email = wideTextOf(factory.email);
        }
    }
    if (path && path[0])
        m_ownPath = makeObject<FNPath>(path, FPath::kFolder);
}

FPluginComponent::FPluginComponent(const FPluginComponent& other)
    : FComponentDescription(other)
    , m_module(other.m_module)
    , m_ownPath(other.m_ownPath)
    , m_vendor(other.m_vendor)
    , m_url(other.m_url)
    , m_email(other.m_email)
{
    // Another thread may be creating or forgetting instances of the other description, so its list
    // is copied under its lock.
    const std::lock_guard guard(other.m_plainLock);
    m_plainInstances = other.m_plainInstances;
}

IPtr<FNPath> FPluginComponent::getModulePath() const
{
    // Each call returns a new path object, so changes made by the caller do not reach the
    // description or the module.
    if (m_ownPath)
        return makeObject<FNPath>(*m_ownPath);
    const FNPath* modulePath = m_module ? m_module->getPath() : nullptr;
    return modulePath ? makeObject<FNPath>(*modulePath) : IPtr<FNPath>();
}

IPtr<FUnknown> FPluginComponent::createFromFactory()
{
    IPluginFactory* factory = m_module->getFactory(true);
    void* created = nullptr;
    // Asking for FUnknown::iid yields the object's identity pointer, which releaseComponent later
    // compares with.
    if (factory == nullptr || factory->createInstance(getClassID(), FUnknown::iid, &created) != kResultOk)
        return {};
    return adopt(static_cast<FUnknown*>(created));
}

IPtr<FUnknown> FPluginComponent::createInstance(FUnknown* context)
{
    if (m_module == nullptr)
        return {};
    // Declared before the instance and so destroyed after it: on a failed creation the object is
    // gone before the module may unload.
    const ModuleUse use(*m_module);
    IPtr<FUnknown> instance = createFromFactory();
    if (!instance)
        return {};
    const auto wrapper = makeObject<CmDelegatingUnknown>(instance.get(), m_module);
    bool refused = false;
    for (const IPtr<FPluginWrapper>& candidate : FPluginWrapper::list()) {
        if (!candidate->appliesToCategory(getCategory()) && !candidate->appliesToInstance(instance.get()))
            continue;
        // The first replacement wins. A null answer counts as a refusal, but later wrappers are
        // still asked: if the first refuses and the second delivers, the second's object is
        // returned.
        if (IPtr<FUnknown> replacement = adopt(candidate->getWrapFunction()(wrapper.get(), this, context))) {
            setAvailable(true);
            return replacement;
        }
        refused = true;
    }
    // Reached without a replacement. One refusal is enough to fail the creation; the delegating
    // object below is returned only when no wrapper applied.
    if (refused)
        return {};
    setAvailable(true);
    return IPtr<FUnknown>(static_cast<FObject*>(wrapper.get()));
}

IPtr<FUnknown> FPluginComponent::createUnknown(bool wrapped)
{
    if (m_module == nullptr)
        return {};
    const ModuleUse use(*m_module);
    IPtr<FUnknown> instance = createFromFactory();
    if (!instance)
        return {};
    if (wrapped)
        return IPtr<FUnknown>(static_cast<FObject*>(makeObject<CmDelegatingUnknown>(instance.get(), m_module).get()));
    static_cast<void>(m_module->addUse()); // given back by forgetPlainInstance's caller
    const std::lock_guard guard(m_plainLock);
    // Noted without a reference, for comparison only. A factory that returns one shared object
    // twice leaves two equal entries and two uses, and each forgetPlainInstance call removes one
    // entry.
    m_plainInstances.push_back(instance.get());
    return instance;
}

bool FPluginComponent::forgetPlainInstance(FUnknown* unknown)
{
    const std::lock_guard guard(m_plainLock);
    const auto found = std::find(m_plainInstances.begin(), m_plainInstances.end(), unknown);
    if (found == m_plainInstances.end())
        return false;
    m_plainInstances.erase(found);
    return true;
}

IPtr<CmObject> FPluginComponent::clone() const
{
    return adopt<CmObject>(new FPluginComponent(*this));
}
