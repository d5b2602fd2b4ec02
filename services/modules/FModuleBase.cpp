#include "services/modules/FModuleBase.h"

#include "objects/IMessage2.h"
#include "platform/BundleLayout.h"
#include "platform/DynamicLoader.h"
#include "platform/ElfArchitecture.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <cstdio>
#include <mutex>

const MetaClass FModuleBase::kMetaClass("FModuleBase", &createCmObject<FModuleBase>, nullptr, &CmObject::kMetaClass);

FModuleBase::FModuleBase(const FNPath* path)
    : m_path(path ? makeObject<FNPath>(*path) : IPtr<FNPath>())
{ }

FModuleBase::~FModuleBase()
{
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
    unload();
}

std::int32_t FModuleBase::addUse()
{
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this, FMessage(kUnloadMessageId));
    const std::lock_guard guard(m_lock);
    return ++m_useCount;
}

std::int32_t FModuleBase::releaseUse()
{
    const std::lock_guard guard(m_lock);
    if (m_useCount-- > 1)
        return m_useCount;
    m_useCount = 0;
    if (!m_neverUnload) {
        FMessenger* messenger = globalMessenger();
        if (s_deferredUnload && messenger)
            messenger->post(this, makeObject<FMessage>(kUnloadMessageId), FMessenger::Duplicates::Dropped,
                kUnloadDelayPasses);
        else
            unload();
    }
    return 0;
}

void FModuleBase::getName(String& name) const
{
    name.assign(u"");
    if (m_path)
        static_cast<void>(m_path->getNameWithoutExtension(name, false)); // always true
}

std::string FModuleBase::getExecutablePath() const
{
    return m_path ? Platform::bundleExecutablePath(m_path->getPosixText()) : std::string();
}

bool FModuleBase::load()
{
    const std::lock_guard guard(m_lock);
    if (m_bundle == nullptr && !openBundle()) {
        unload();
        return false;
    }
    if (onLoad())
        return true;
    unload();
    return false;
}

bool FModuleBase::openBundle()
{
    const std::string executable = getExecutablePath();
    // Never hand the loader a file of another architecture, or one that is no shared object.
    if (executable.empty() || !isArchitectureCompatible())
        return false;
    m_bundle = Platform::openSharedObject(executable.c_str());
    if (m_bundle == nullptr) {
        std::fprintf(stderr, "Module %s: %s\n", executable.c_str(), Platform::takeLoaderError().c_str());
        return false;
    }
    const auto entry = reinterpret_cast<EntryFunction>(getFunctionPointer(kEntryFunctionName));
    if (entry && entry(m_bundle))
        return true;
    // Refused (or no entry): the module never started, so it gets no exit call either.
    closeBundle();
    return false;
}

void FModuleBase::closeBundle()
{
    if (!s_keepBundles)
        Platform::closeSharedObject(m_bundle);
    m_bundle = nullptr;
}

void FModuleBase::unload()
{
    const std::lock_guard guard(m_lock);
    if (m_bundle) {
        onUnload();
        if (const auto exit = reinterpret_cast<ExitFunction>(getFunctionPointer(kExitFunctionName)))
            static_cast<void>(exit()); // the module is going whatever it answers
        closeBundle();
    }
    m_useCount = 0;
}

bool FModuleBase::onLoad()
{
    return true;
}

void FModuleBase::onUnload() { }

void* FModuleBase::getFunctionPointer(const char* name)
{
    const std::lock_guard guard(m_lock);
    return m_bundle ? Platform::findSharedObjectSymbol(m_bundle, name) : nullptr;
}

bool FModuleBase::getArchitectures(std::vector<std::string>& names) const
{
    const std::string executable = getExecutablePath();
    if (executable.empty())
        return false;
    std::string name = Platform::sharedObjectArchitecture(executable.c_str());
    if (name.empty())
        return false;
    names.push_back(std::move(name));
    return true;
}

bool FModuleBase::isArchitectureCompatible() const
{
    std::vector<std::string> names;
    if (!getArchitectures(names))
        return false;
    for (const std::string& name : names) {
        if (name == Platform::runningArchitecture())
            return true;
    }
    return false;
}

bool FModuleBase::isLoaded()
{
    const std::lock_guard guard(m_lock);
    return m_bundle != nullptr;
}

std::int32_t FModuleBase::getUseCount()
{
    const std::lock_guard guard(m_lock);
    return m_useCount;
}

bool FModuleBase::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    const auto* module = other && other->isTypeOf(kClassName) ? static_cast<const FModuleBase*>(other) : nullptr;
    return module && m_path && module->m_path && m_path->equals(*module->m_path);
}

bool FModuleBase::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kUnloadMessageId))
        return CmObject::handleMessage(message);
    const std::lock_guard guard(m_lock);
    if (m_useCount <= 0)
        unload();
    return true;
}

IPtr<CmObject> FModuleBase::clone() const
{
    return makeObject<FModuleBase>(m_path.get());
}
