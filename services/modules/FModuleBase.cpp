/*
 * Runs the life of one shared object: open, entry call, onLoad hook, counted uses, then onUnload,
 * exit call and close. A load that fails ends in unload, which only resets the use count when no
 * binary is open. Releasing the last use either unloads at once or posts a delayed message to the
 * module itself, and handleMessage unloads if the count is still zero by then. The lock is
 * recursive because these methods call one another while holding it.
 */
#include "services/modules/FModuleBase.h"

#include "core/base/ClassFactory.h"
#include "objects/IMessage2.h"
#include "objects/IMessenger2.h"
#include "platform/BundleLayout.h"
#include "platform/DynamicLoader.h"
#include "platform/ElfArchitecture.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

const MetaClass FModuleBase::kMetaClass("FModuleBase", &createCmObject<FModuleBase>, nullptr, &CmObject::kMetaClass);

namespace {

// The process's messenger and its messages are found through the class registry, as the lower
// layers find them: a program that uses modules links no messenger in by that. Empty while there
// is none.
IPtr<IMessenger2> processMessenger()
{
    // Without a registry the result is empty, which releaseUse takes as a reason to unload at
    // once.
    ClassFactory* classes = ClassFactory::instance(false);
    return classes ? queryAs<IMessenger2>(classes->createByClassId(IMessenger::iid).get()) : IPtr<IMessenger2>();
}

IPtr<IMessage2> newUnloadMessage()
{
    ClassFactory* classes = ClassFactory::instance(false);
    IPtr<IMessage2> message
        = classes ? queryAs<IMessage2>(classes->createByClassId(IMessage2::iid).get()) : IPtr<IMessage2>();
    if (message)
        static_cast<void>(message->setMessageID(FModuleBase::kUnloadMessageId)); // always kResultOk
    return message;
}

} // namespace

FModuleBase::FModuleBase(const FNPath* path)
    : m_path(path ? makeObject<FNPath>(*path) : IPtr<FNPath>())
{ }

FModuleBase::~FModuleBase()
{
    // The messenger does not keep the module alive, so its messages must be gone before the object
    // is. No module lock is held here, since cancelling may wait for a handler that needs it.
    if (const IPtr<IMessenger2> messenger = processMessenger())
        messenger->cancel(this, nullptr);
    // In a destructor this reaches only this class's empty onUnload, so a subclass with a hook of
    // its own must unload in its own destructor.
    unload();
}

std::int32_t FModuleBase::addUse()
{
    // Cancelling under m_lock could deadlock: it may wait for a running pass whose handler is
    // itself waiting for m_lock in handleMessage.
    if (const IPtr<IMessenger2> messenger = processMessenger())
        messenger->cancel(this, newUnloadMessage().get()); // without a message: all, which are only "Unload"
    const std::lock_guard guard(m_lock);
    return ++m_useCount;
}

std::int32_t FModuleBase::releaseUse()
{
    const std::lock_guard guard(m_lock);
    // Tests the old count: a release at 3 returns 2, and a release at 1 goes on to the unloading.
    // An unmatched release at 0 leaves -1 for a moment, which the next assignment turns back into
    // 0.
    if (m_useCount-- > 1)
        return m_useCount;
    m_useCount = 0;
    if (!m_neverUnload) {
        const IPtr<IMessenger2> messenger = s_deferredUnload ? processMessenger() : IPtr<IMessenger2>();
        IPtr<IMessage2> message = messenger ? newUnloadMessage() : IPtr<IMessage2>();
        if (message)
            messenger->postDelayed(this, message.take(), IMessenger2::Duplicates::Dropped, kUnloadDelayPasses);
        else
            unload();
    }
    return 0;
}

void FModuleBase::getName(String& name) const
{
    // Cleared first, so that a module without path does not leave an earlier name in the caller's
    // string.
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
    // A binary that is already open skips bundleEntry, but onLoad runs again, so an override must
    // bear repeated calls for one opening.
    if (m_bundle == nullptr && !openBundle()) {
        unload();
        return false;
    }
    if (onLoad())
        return true;
    // The binary is open here, so onUnload and bundleExit still run although onLoad failed; an
    // override of onUnload must cope with a half-finished onLoad.
    unload();
    return false;
}

void FModuleBase::reportRefusal(const char* reason) const
{
    const std::string executable = getExecutablePath();
    if (!executable.empty())
        std::fprintf(stderr, "Module %s: %s\n", executable.c_str(), reason);
}

std::string FModuleBase::architectureProblem() const
{
    const std::string executable = getExecutablePath();
    if (executable.empty())
        return "no path";
    // This overload reports through the error code instead of throwing, so a path that cannot be
    // examined also counts as no such file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(executable, error))
        return "no such file";
    const std::string name = Platform::sharedObjectArchitecture(executable.c_str());
    if (name.empty())
        return "not an ELF shared object of a known architecture";
    if (name != Platform::runningArchitecture())
        return "built for " + name + ", this process runs on " + Platform::runningArchitecture();
    if (!Platform::sharedObjectIsWhole(executable.c_str()))
        return "cut short: its segments reach past the end of the file";
    return {};
}

bool FModuleBase::openBundle()
{
    const std::string executable = getExecutablePath();
    if (executable.empty())
        return false;
    // Never hand the loader a file of another architecture, or one that is no shared object.
    if (const std::string problem = architectureProblem(); !problem.empty()) {
        reportRefusal(problem.c_str());
        return false;
    }
    m_bundle = Platform::openSharedObject(executable.c_str());
    if (m_bundle == nullptr) {
        reportRefusal(Platform::takeLoaderError().c_str());
        return false;
    }
    // The lookup goes through m_bundle, so the handle has to be stored before this.
    const auto entry = reinterpret_cast<EntryFunction>(getFunctionPointer(kEntryFunctionName));
    if (!entry)
        reportRefusal("exports no bundleEntry");
    else if (!entry(m_bundle))
        reportRefusal("its bundleEntry refused the load");
    else
        return true;
    // Refused (or no entry): the module never started, so it gets no exit call either.
    closeBundle();
    return false;
}

void FModuleBase::closeBundle()
{
    // With keep bundles on, the handle is forgotten but not closed: the code stays mapped while
    // the module counts as unloaded, and the next load opens the file again.
    if (!s_keepBundles)
        Platform::closeSharedObject(m_bundle);
    m_bundle = nullptr;
}

void FModuleBase::unload()
{
    const std::lock_guard guard(m_lock);
    // The order matters: the hook releases objects whose code lives in the binary, the exit
    // function needs that code mapped, and closing comes last.
    if (m_bundle) {
        onUnload();
        if (const auto exit = reinterpret_cast<ExitFunction>(getFunctionPointer(kExitFunctionName)))
            static_cast<void>(exit()); // the module is going whatever it answers
        closeBundle();
    }
    // Also reached without a binary, so uses counted on a module that was not loaded are dropped
    // too.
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
    // The type test guards the cast. A module without path equals only itself.
    const auto* module = other && other->isTypeOf(kClassName) ? static_cast<const FModuleBase*>(other) : nullptr;
    return module && m_path && module->m_path && m_path->equals(*module->m_path);
}

bool FModuleBase::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kUnloadMessageId))
        return CmObject::handleMessage(message);
    const std::lock_guard guard(m_lock);
    // The count is read again under the lock: if a use exists by now, the module stays loaded and
    // the message still counts as handled.
    if (m_useCount <= 0)
        unload();
    return true;
}

IPtr<CmObject> FModuleBase::clone() const
{
    // Only the path is carried over, not the use count or the never-unload mark.
    return makeObject<FModuleBase>(m_path.get());
}
