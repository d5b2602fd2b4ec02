#include "plugin/DUVEVI.h"

#include "core/base/IHostClasses.h"
#include "core/base/IUpdateHandler.h"
#include "core/base/OneTimeProcedure.h"
#include "core/text/String.h"
#include "files/environment/SystemInfoStrings.h"
#include "files/settings/IDefaultPool3.h"
#include "plugin/FHostClassWrapper.h"
#include "plugin/HostServices.h"
#include "plugin/IProjectModel.h"
#include "plugin/LoginState.h"
#include "plugin/NodeBatches.h"
#include "plugin/TimerThread.h"
#include "plugin/Updater.h"
#include "plugin/arranger/IArrangerDeviceImpl.h"
#include "plugin/commands/IActionManagerImpl.h"
#include "plugin/detail/ModuleState.h"
#include "plugin/hostapi/IApplicationInfo.h"
#include "plugin/hostapi/IUserInterfaceProvider.h"
#include "plugin/login/AuthenticatedNodes.h"
#include "plugin/login/ConnectedNodes.h"
#include "plugin/login/IDuvEVIImpl.h"
#include "plugin/login/VUXNodeContainer.h"
#include "plugin/setup/DUVEVIController.h"
#include "plugin/transport/ITransportDeviceImpl.h"
#include "plugin/values/IValue2Impl.h"
#include "plugin/webapps/WebSocketDUVEVI.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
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

// Queued calls to clients wait until they are answered or their node goes: never abandoned.
class KeepWaiting final : public FObject, public Remote::IRemoteCallTimeOutCallback {
    DECLARE_FOBJECT_CLASS(KeepWaiting, FObject, "KeepWaiting")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<Remote::IRemoteCallTimeOutCallback>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    bool onTimeOutInCallingThread(const std::atomic<bool>*) override { return false; }
    bool onTimeOut(const std::atomic<bool>*) override { return false; }
};

// The remote factory's methods a node reaches before it logged in: the class list and creation.
bool isFactoryListingOrCreation(const Remote::DispatchMessage& message)
{
    constexpr std::int32_t kGetClasses = 0;
    constexpr std::int32_t kCreateInstance = 1;
    return message.getInterfaceID() == Remote::IRemoteFactory::iid
        && (message.getDispatchID() == kGetClasses || message.getDispatchID() == kCreateInstance);
}

} // namespace

DUVEVI::DUVEVI()
{
    if (ModuleState* state = moduleState())
        state->device = this;
    // Before the node manager is first used: it chooses the binding the manager starts.
    m_webApps = makeObject<WebSocketDUVEVI>();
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
    Remote::DefaultMainThreadDetector::setMainThread();

    readStoredNodeId();
    if (Remote::LocalNode* node = Remote::LocalNode::instance())
        node->setName(m_displayName.c_str());
    if (Remote::RemoteFactory* factory = Remote::RemoteFactory::instance())
        for (const FUID& classId : kRootClasses)
            factory->addClass(&DUVEVI::createRootObject, classId);

    // The node manager starts with the binding the web-app host chose when the device was made.
    if (Remote::NodeManager* manager = Remote::NodeManager::instance()) {
        manager->setSendReceiveHook(this);
        if (!m_timeOutCallback)
            m_timeOutCallback = adopt(static_cast<Remote::IRemoteCallTimeOutCallback*>(new KeepWaiting));
        manager->setTimeOutCallback(m_timeOutCallback.get());
        manager->setCallTimeout(kCallTimeoutMs);
        manager->addNodeListener(this);
        m_listening = true;
        // The timer's ticks reach the nodes in one batch of one-way calls each.
        if (!m_nodeBatches)
            m_nodeBatches = std::make_unique<NodeBatches>();
        TimerThread::installNodeBatches(m_nodeBatches.get());
    }

    // The web apps join the running node manager's server; a binding that cannot take them stops
    // the device.
    if (!m_webApps->startWebApps()) {
        terminate();
        return kNoHostClasses;
    }
    // The shared project information.
    if (IProjectModel* model = projectModel())
        model->deviceInitialized(m_hostClasses.get());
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

    // Every node goes (this device hears of each), the binding and its server stop, and the
    // manager, the local node with its objects and the stub-class list are deleted; the next
    // initialize starts afresh.
    if (m_nodeBatches)
        TimerThread::uninstallNodeBatches(m_nodeBatches.get());
    if (m_listening)
        if (Remote::NodeManager* manager = Remote::NodeManager::current())
            manager->setSendReceiveHook(nullptr);
    Remote::NodeManager::terminate();
    m_listening = false;
    AuthenticatedNodes::clear();
    if (ConnectedNodes* nodes = ConnectedNodes::instance())
        nodes->clear();
    // The shared project information goes (calls still holding it keep it until they end).
    if (IProjectModel* model = projectModel())
        model->deviceTerminated();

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
    if (store->getInt(section, kNeedsAuthenticationKey, &needsAuthentication)) {
        // The server runs from initialize on, before the host hands over the settings: a client
        // that asked in between was let in under a login state the user never chose.
        if (needsAuthentication > 0 && !LoginState::isLoginRequired())
            AuthenticatedNodes::clear();
        LoginState::setLoginRequired(needsAuthentication > 0);
    }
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

ResultCode DUVEVI::createSetupView(FUnknown* hostObject, void* parent)
{
    if (!m_userInterface)
        return kHostServiceMissing;
    // The view keeps the controller as long as it shows.
    auto controller = makeObject<DUVEVIController>(this, hostObject);
    return m_userInterface->createView(kSetupViewName, static_cast<IPlugController*>(controller.get()), parent);
}

bool DUVEVI::acceptCall(Remote::Object* target, Remote::DispatchMessage& message, const FUID& senderNodeID)
{
    if (!LoginState::isLoginRequired())
        return true;
    if (!target)
        return false;
    if (senderNodeID.isValid() && AuthenticatedNodes::isAdmitted(senderNodeID))
        return true;
    if (target == Remote::RemoteFactory::instance())
        return isFactoryListingOrCreation(message);
    return dynamic_cast<IDuvEVIImpl*>(target) != nullptr;
}

void DUVEVI::nodeConnected(Remote::Node* node)
{
    if (!node)
        return;
    if (VUXNodeContainer* table = VUXNodeContainer::instance())
        table->setNode(node->getNodeID(), node->getName(), node);
    if (!node->isTypeOf("WebSocketNode"))
        node->setQueuesCalls(false);
}

void DUVEVI::nodeDisconnected(Remote::Node* node)
{
    if (!node)
        return;
    const FUID nodeID = node->getNodeID();
    // A later connection with the same node ID logs in afresh.
    AuthenticatedNodes::forgetNode(nodeID);
    if (ConnectedNodes* nodes = ConnectedNodes::instance())
        static_cast<void>(nodes->remove(nodeID)); // listed or not, it is gone now
    VUXNodeContainer* table = VUXNodeContainer::instance();
    if (table)
        static_cast<void>(table->removeNode(nodeID, node)); // a newer connection's row stays
    if (!table || table->count() == 0)
        TimerThread::stopAll();
}

FUnknown* DUVEVI::createRootObject(const FUID& classId)
{
    if (!theDevice())
        return nullptr;
    if (classId == IDuvEVI::iid)
        return static_cast<FObject*>(new IDuvEVIImpl(hostClasses()));
    if (classId == IValue2::iid)
        return static_cast<CmObject*>(new IValue2Impl(hostClasses()));
    if (classId == ITransportDevice::iid)
        return static_cast<CmObject*>(new ITransportDeviceImpl(hostClasses()));
    if (classId == IArrangerDevice::iid)
        return static_cast<CmObject*>(new IArrangerDeviceImpl(hostClasses()));
    if (classId == IActionManager::iid)
        return static_cast<CmObject*>(new IActionManagerImpl(hostClasses()));
    // The project model's classes: the shared project information (with a reference added; null
    // before initialize made it), the device list and the update handler.
    if (IProjectModel* model = projectModel())
        return model->createRootObject(classId, hostClasses());
    return nullptr;
}

} // namespace RemoteVUX
