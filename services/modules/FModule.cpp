/*
 * Adds a plug-in factory to the base module's life: onLoad asks the binary's exported function for
 * it, and onUnload drops it before the base class closes the binary. When onLoad fails, the base
 * load unloads again, so getFactory then answers null.
 */
#include "services/modules/FModule.h"

#include "services/components/StandardPluginContext.h"

#include <mutex>

const MetaClass FModule::kMetaClass("FModule", &createCmObject<FModule>, nullptr, &FModuleBase::kMetaClass);

FModule::FModule(const FNPath* path)
    : FModuleBase(path)
{ }

FModule::~FModule()
{
    // Here the virtual onUnload still resolves to this class; from the base destructor it would
    // reach the empty base hook.
    unload();
}

IPluginFactory* FModule::getFactory(bool load)
{
    // load takes this same lock again, which works because it is recursive.
    const std::lock_guard guard(lock());
    if (!m_factory && load)
        static_cast<void>(this->load()); // a failed load leaves no factory, which answers it
    return m_factory.get();
}

void FModule::setFactoryInfo(const PluginFactoryInfo& info)
{
    m_factoryInfo = info;
    if (info.flags & PluginFactoryInfo::kNeverUnload)
        setNeverUnload(true);
}

bool FModule::onLoad()
{
    const std::lock_guard guard(lock());
    const auto getPluginFactory = reinterpret_cast<FactoryFunction>(getFunctionPointer(kFactoryFunctionName));
    if (getPluginFactory == nullptr) {
        reportRefusal("exports no GetPluginFactory");
        return false;
    }
    // Takes over the reference the function hands out, without adding one.
    m_factory = adopt(getPluginFactory());
    if (!m_factory) {
        reportRefusal("its GetPluginFactory gave no factory");
        return false;
    }
    if (const IPtr<IPluginFactory3> factory3 = queryAs<IPluginFactory3>(m_factory.get()))
        static_cast<void>(factory3->setHostContext(StandardPluginContext::getContext())); // the factory may do without
    return true;
}

void FModule::onUnload()
{
    const std::lock_guard guard(lock());
    // Releasing the factory may run the binary's code, which is still mapped at this point.
    m_factory = nullptr;
}

IPtr<CmObject> FModule::clone() const
{
    auto copy = makeObject<FModule>(getPath());
    copy->m_factoryInfo = m_factoryInfo;
    return copy;
}
