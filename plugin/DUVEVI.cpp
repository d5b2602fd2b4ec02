#include "plugin/DUVEVI.h"

#include "core/base/IHostClasses.h"
#include "core/base/IUpdateHandler.h"
#include "core/base/OneTimeProcedure.h"
#include "core/text/String.h"
#include "files/environment/SystemInfoStrings.h"
#include "files/settings/IDefaultPool3.h"
#include "plugin/FHostClassWrapper.h"
#include "plugin/HostServices.h"
#include "plugin/LoginState.h"
#include "plugin/TimerThread.h"
#include "plugin/Updater.h"
#include "plugin/detail/ModuleState.h"
#include "plugin/hostapi/IApplicationInfo.h"
#include "plugin/hostapi/IUserInterfaceProvider.h"
#include "plugin/values/IValue2Impl.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/node/LocalNode.h"
#include "services/MainThreadPass.h"
#include "services/components/StandardPluginContext.h"

#include <array>

namespace RemoteVUX {

using namespace RemoteVUX::detail;

namespace {

// The root classes clients create through the remote factory, in the order they are offered; the
// class ID of each is its interface ID.
const std::array<FUID, 8> kRootClasses { ITransportDevice::iid, IArrangerDevice::iid, IDuvEVI::iid, IValue2::iid,
    IActionManager::iid, IProjectInformation::iid, IDeviceList::iid, IRemoteUpdateHandler::iid };

// An object the host makes through its class maker, queried for the interface; empty when the host
// makes none or it lacks the interface.
template <typename Interface> IPtr<Interface> createHostObject(IHostClasses* classes, const FUID& classId)
{
    if (!classes)
        return {};
    FUnknown* made = nullptr;
    if (classes->createInstance(classId, &made) != kResultOk || !made)
        return {};
    IPtr<FUnknown> object = adopt(made);
    return queryAs<Interface>(object.get());
}

// 8-bit text of the host's settings store: empty when absent.
std::string storedText(IDefaultPool3& store, const char* section, const char* key)
{
    const char* text = store.getString(section, key);
    return text ? std::string(text) : std::string();
}

std::string utf8Of(const char16_t* text)
{
    String converted(text);
    if (!converted.convertTo8Bit(CodePage::UTF8))
        return {};
    return std::string(converted.text8());
}

} // namespace

DUVEVI::DUVEVI()
{
    if (ModuleState* state = moduleState())
        state->device = this;
    // The web-app host joins here (it is made with the device and owned by it).
}

DUVEVI::~DUVEVI()
{
    // A host that lets the device go without terminate still gets everything undone.
    if (m_hostClasses)
        terminate();
    ModuleState* state = moduleState();
    if (state && state->device == this)
        state->device = nullptr;
    // No push thread outlives the device: stop it, and let the main-thread pass join it.
    TimerThread::stopAll();
    Services::runMainThreadPass();
    if (state) {
        delete state->updater;
        state->updater = nullptr;
    }
    static_cast<void>(runTermProcedures()); // always true
    m_userInterface = nullptr;
}

DUVEVI* DUVEVI::theDevice()
{
    const ModuleState* state = moduleState();
    return state ? state->device : nullptr;
}

ResultCode DUVEVI::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IPluginBase>(this, iid, object) || answerQuery<IPlugDevice>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

ResultCode DUVEVI::initialize(FUnknown* context)
{
    m_hostClasses = context ? queryAs<IHostClasses>(context) : IPtr<IHostClasses>();
    if (!m_hostClasses)
        return kNoHostClasses;
    setHostClasses(m_hostClasses.get());
    m_hostContext = context;

    m_userInterface = createHostObject<IUserInterfaceProvider>(m_hostClasses.get(), IUserInterfaceProvider::kClassId);
    if (!m_userInterface)
        return kHostServiceMissing;
    if (m_userInterface->loadSkin(moduleBundle(), kSkinFile) != kResultOk)
        return kHostServiceMissing;

    StandardPluginContext::addInterface(m_hostContext);
    m_contextOffered = true;
    m_hostUpdateHandler = createHostObject<IUpdateHandler>(m_hostClasses.get(), IUpdateHandler::iid);
    setHostUpdateHandler(m_hostUpdateHandler.get());

    if (const ResultCode named = buildDisplayName(m_displayName); named != kResultOk)
        return named;

    IValue2Impl::setMainThreadMethodsEnabled(true);
    // Still to come with the call manager: this thread is recorded as the main thread.

    readStoredNodeId();
    if (Remote::LocalNode* node = Remote::LocalNode::instance())
        node->setName(m_displayName.c_str());
    if (Remote::RemoteFactory* factory = Remote::RemoteFactory::instance())
        for (const FUID& classId : kRootClasses)
            factory->addClass(&DUVEVI::createRootObject, classId);

    // Still to come with the node manager and its bindings: the node manager is made and started
    // with the WebSocket binding (chosen by the web-app host), and this device is installed as its
    // call filter, its time-out callback (a queued call is never abandoned), a call time-out of
    // 2000 ms and its node listener, in that order; then the web apps start (their failure runs
    // terminate and answers kNoHostClasses), and the shared project information is made.
    return kResultOk;
}

void DUVEVI::readStoredNodeId()
{
    auto store = createHostObject<IDefaultPool3>(m_hostClasses.get(), IDefaultPool3::iid);
    if (!store)
        return;
    FUID stored;
    // 32 hexadecimal digits or nothing: any other text leaves the node's own ID.
    if (stored.fromString(storedText(*store, kNodeSection, kNodeIdKey).c_str()) && stored.isValid())
        if (Remote::LocalNode* node = Remote::LocalNode::instance())
            node->setNodeID(stored);
}

ResultCode DUVEVI::terminate()
{
    if (m_contextOffered)
        StandardPluginContext::removeInterface(m_hostContext);
    m_contextOffered = false;
    m_hostContext = nullptr;

    // Still to come with the node manager: its terminate removes every node (telling the
    // listeners), stops the binding and its server, and deletes itself and the stub-class list.
    // Until then the local node (and the remote factory it holds) goes here; the next initialize
    // makes a new one.
    Remote::LocalNode::deleteInstance();
    // Still to come with the project information: the shared adapter is deleted here.

    if (m_hostUpdateHandler) {
        FHostClassWrapper::detachAll();
        setHostUpdateHandler(nullptr);
        m_hostUpdateHandler = nullptr;
    }
    setHostClasses(nullptr);
    m_hostClasses = nullptr;
    return kResultOk;
}

ResultCode DUVEVI::buildDisplayName(std::string& displayName) const
{
    String hostName(SystemInfoStrings::instance().hostName);
    std::string host = hostName.convertTo8Bit(CodePage::UTF8) ? std::string(hostName.text8()) : std::string();
    host = host.substr(0, host.find('.'));
    displayName = " @ " + host;
    IPtr<IApplicationInfo> application = m_hostClasses ? queryAs<IApplicationInfo>(m_hostClasses.get()) : nullptr;
    if (!application)
        return kHostServiceMissing;
    const char16_t* name = application->getApplicationName();
    displayName.insert(0, name ? utf8Of(name) : std::string());
    return kResultOk;
}

void DUVEVI::loadSettings(const char* section)
{
    auto store = createHostObject<IDefaultPool3>(m_hostClasses.get(), IDefaultPool3::iid);
    if (!store || !section)
        return;
    std::int32_t needsAuthentication = 0;
    if (store->getInt(section, kNeedsAuthenticationKey, &needsAuthentication))
        LoginState::setLoginRequired(needsAuthentication > 0);
    // A password set by hand in the settings is replaced by its digest; it is cleared only once
    // the digest is stored, so a failed write loses no password.
    const char16_t* password = store->getWideString(section, kPasswordKey);
    if (password && *password) {
        const std::string digest = LoginState::digestToHex(LoginState::computePasswordDigest(password));
        if (store->setString(section, kPasswordDigestKey, digest.c_str()))
            static_cast<void>(store->setWideString(section, kPasswordKey, nullptr)); // a failure keeps both
    }
    Md5Digest digest {};
    if (LoginState::digestFromHex(store->getString(section, kPasswordDigestKey), digest))
        LoginState::setPasswordDigest(digest);
}

void DUVEVI::saveSettings(const char* section)
{
    auto store = createHostObject<IDefaultPool3>(m_hostClasses.get(), IDefaultPool3::iid);
    if (!store || !section)
        return;
    // The store reports no more than success; a value it could not keep is kept in memory still.
    static_cast<void>(store->setInt(section, kNeedsAuthenticationKey, LoginState::isLoginRequired() ? 1 : 0));
    const std::string digest = LoginState::digestToHex(LoginState::getPasswordDigest());
    static_cast<void>(store->setString(section, kPasswordDigestKey, digest.c_str()));
    Remote::LocalNode* node = Remote::LocalNode::instance();
    if (!node)
        return;
    char text[FUID::kPlainTextSize] = {};
    node->getNodeID().toString(text);
    static_cast<void>(store->setString(kNodeSection, kNodeIdKey, text));
}

ResultCode DUVEVI::createSetupView(FUnknown*, void*)
{
    if (!m_userInterface)
        return kHostServiceMissing;
    // Still to come with the setup view: its controller for this device and the host object,
    // handed to the provider's view "SetupView" in the parent, whose result is answered.
    return kNotImplemented;
}

FUnknown* DUVEVI::createRootObject(const FUID& classId)
{
    if (!theDevice())
        return nullptr;
    // Still to come, each with its adapter (made with hostClasses unless noted): the login object,
    // the transport device, the value, the arranger device, the command list, the shared project
    // information (with a reference added; null before initialize made it), the device list and
    // the update handler (made without the host's classes).
    if (classId == IValue2::iid)
        return static_cast<CmObject*>(new IValue2Impl(hostClasses()));
    return nullptr;
}

} // namespace RemoteVUX
