/*
 * Builds the controls of a setup view, keeps its address text and client table current, and
 * carries the user's edits into LoginState. The constructor fills the controls and registers with
 * the two node tables and the binding's server; the destructor undoes those registrations. Edits
 * arrive in controlChanged, directly or through valueChanged, which adjusts the password field and
 * tells the host that the view changed; the login state stays as it was until apply. Table notices
 * end in refreshTable and server notices in setAddressText, and both write the whole content anew
 * rather than a difference.
 */
#include "plugin/setup/DUVEVIController.h"

#include "core/base/IHostClasses.h"
#include "core/base/UpdateHandler.h"
#include "core/text/String.h"
#include "net/http/MultiThreadedServer.h"
#include "net/urls/HostAddresses.h"
#include "objects/IValue2.h"
#include "plugin/HostServices.h"
#include "plugin/LoginState.h"
#include "plugin/hostapi/ITableControl.h"
#include "plugin/login/ConnectedNodes.h"
#include "plugin/login/VUXNodeContainer.h"
#include "remote/bindings/HttpBinding.h"
#include "remote/node/NodeManager.h"
#include "services/values/ValueClassIds.h"

#include <cstring>
#include <string>
#include <vector>

namespace RemoteVUX {

namespace {

// The version the view shows: the protocol's version and the build.
constexpr const char16_t* kVersionText = u"Version 1.0.8.5";

// An empty result covers every failure: no host classes, a refused class, or an object without
// IValue2. The members are tested before each use, so a control that could not be made costs only
// its own part of the view.
IPtr<::IValue2> makeControl(const FUID& classId)
{
    IHostClasses* classes = hostClasses();
    if (!classes)
        return {};
    FUnknown* made = nullptr;
    if (classes->createInstance(classId, &made) != kResultOk || !made)
        return {};
    IPtr<FUnknown> creation = adopt(made);
    return queryAs<::IValue2>(creation.get());
}

std::u16string wideOf(const std::string& text)
{
    String converted(text.c_str());
    const char16_t* wide = converted.text16();
    // A null result must not reach the u16string constructor, which needs a valid pointer, so it
    // becomes the empty text.
    return wide ? std::u16string(wide) : std::u16string();
}

// The server of the node manager's binding when it is the web-client binding; empty otherwise.
// failed: whether that binding's last server could open none of its ports.
IPtr<HTTP::MultiThreadedServer> bindingServer(bool* failed = nullptr)
{
    // Cleared before the first early return, so the caller reads false when there is no manager or
    // no matching binding.
    if (failed)
        *failed = false;
    Remote::NodeManager* manager = Remote::NodeManager::current();
    if (!manager)
        return {};
    IPtr<Remote::ProtocolHandler> binding = manager->getBinding();
    if (!binding || !binding->isTypeOf("WebSocketBinding"))
        return {};
    auto* http = dynamic_cast<Remote::HttpBinding*>(binding.get());
    if (!http)
        return {};
    if (failed)
        *failed = http->didServerFail();
    return http->getServer();
}

// The 16-bit text of a host value: its length first, then the text.
std::u16string textOf(::IValue2& value)
{
    // Called without a buffer, the value reports only the size it needs. A size of 1 has room for
    // a terminator at most, so it counts as empty.
    std::int32_t size = 0;
    value.getTextBuffer(nullptr, &size);
    if (size <= 1)
        return {};
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    value.getTextBuffer(text.data(), &size);
    // Cuts the text at its first zero unit: a buffer of 4 units holding "abc" and a zero shrinks
    // to length 3. With the zero left in, the comparison with the placeholder in apply() would
    // never match. The string's own terminator ends the search even when the buffer is full.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

} // namespace

DUVEVIController::DUVEVIController(DUVEVI* device, FUnknown* hostObject)
    : m_device(device)
    , m_hostObject(hostObject)
{
    m_loginSwitch = makeControl(ValueClassIds::kIntDefValue);
    m_password = makeControl(ValueClassIds::kStringValue);
    m_version = makeControl(ValueClassIds::kStringValue);
    m_addresses = makeControl(ValueClassIds::kStringValue);
    m_nodes = makeControl(ITableControl::kClassId);

    const bool loginRequired = LoginState::isLoginRequired();
    // The value goes in before the target is set, so this controller is not yet the receiver when
    // the initial value is written. The password and version fields keep the same order.
    if (m_loginSwitch) {
        m_loginSwitch->setValue(loginRequired ? 1 : 0);
        m_loginSwitch->setTarget(this, kLoginSwitchTag);
    }
    if (m_password) {
        m_password->setText(kPasswordPlaceholder);
        m_password->setTarget(this, kPasswordTag);
        m_password->setStateFlag(loginRequired);
    }
    if (m_version) {
        m_version->setText(kVersionText);
        m_version->setTarget(this, kVersionTag);
    }
    setAddressText(currentAddressText());

    // The change notices of the two tables travel through the process's update handler, made now
    // if nothing made it yet.
    static_cast<void>(UpdateHandler::instance(true));
    if (ConnectedNodes* loggedIn = ConnectedNodes::instance())
        loggedIn->addDependent(this);
    if (VUXNodeContainer* table = VUXNodeContainer::instance())
        table->addDependent(this);
    m_dependent = true;
    refreshTable();

    // The server is looked up once, here. A null result leaves this controller without server
    // notices, and the address text then stays as set above.
    m_server = bindingServer();
    if (m_server)
        m_server->addListener(this);
}

DUVEVIController::~DUVEVIController()
{
    // Listener and dependents hold this object's address, so each registration has to end before
    // the members go.
    if (m_server)
        m_server->removeListener(this);
    m_server = nullptr;
    if (m_dependent) {
        // The instances are asked for again rather than remembered, since either table may be gone
        // by now; a null one needs no removal.
        if (VUXNodeContainer* table = VUXNodeContainer::instance())
            table->removeDependent(this);
        if (ConnectedNodes* loggedIn = ConnectedNodes::instance())
            loggedIn->removeDependent(this);
    }
    // The controls may outlive this controller in the host's view: they tell it nothing more, and
    // the table lets the node table go (it lives only as long as the module).
    if (IPtr<ITableControl> table = m_nodes ? queryAs<ITableControl>(m_nodes.get()) : IPtr<ITableControl>())
        table->setDataSource(nullptr);
    // Only these three controls were given this controller as their target; the address text and
    // the table have none to clear.
    for (::IValue2* control : { m_loginSwitch.get(), m_password.get(), m_version.get() })
        if (control)
            control->setTarget(nullptr, 0);
    m_loginSwitch = nullptr;
    m_password = nullptr;
    m_version = nullptr;
    m_addresses = nullptr;
    m_nodes = nullptr;
    m_hostObject = nullptr;
}

ResultCode DUVEVIController::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IPlugController>(this, iid, object) || answerQuery<IApply>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

// Names are matched exactly, including case. An unknown name and a control that could not be made
// both give kResultFalse with *control null. No reference is added here; the member keeps the
// control.
ResultCode DUVEVIController::findControl(const char* name, FUnknown** control)
{
    if (!control)
        return kInvalidArgument;
    *control = nullptr;
    if (!name)
        return kResultFalse;
    ::IValue2* found = nullptr;
    if (std::strcmp(name, kLoginSwitchName) == 0)
        found = m_loginSwitch.get();
    else if (std::strcmp(name, kPasswordName) == 0)
        found = m_password.get();
    else if (std::strcmp(name, kVersionName) == 0)
        found = m_version.get();
    else if (std::strcmp(name, kAddressesName) == 0)
        found = m_addresses.get();
    else if (std::strcmp(name, kNodesName) == 0)
        found = m_nodes.get();
    if (!found)
        return kResultFalse;
    *control = found;
    return kResultOk;
}

ResultCode DUVEVIController::controlChanged(::IValue2* control, std::int32_t tag)
{
    // The password field follows the switch at once, before apply() makes the new setting count.
    if (tag == kLoginSwitchTag && control && m_password)
        m_password->setStateFlag(control->getValue() > 0);
    // Reported for every tag, not just the switch. A host object without IViewOwner is simply not
    // told.
    if (IPtr<IViewOwner> owner = m_hostObject ? queryAs<IViewOwner>(m_hostObject.get()) : IPtr<IViewOwner>())
        owner->viewChanged(static_cast<IPlugController*>(this), 1);
    return kResultOk;
}

void DUVEVIController::valueChanged(::IValue2* value, std::int32_t tag)
{
    static_cast<void>(controlChanged(value, tag)); // kResultOk
}

ResultCode DUVEVIController::apply()
{
    if (m_loginSwitch) {
        const bool required = m_loginSwitch->getValue() > 0;
        // LoginState is written only on a real change, so applying an untouched view does not set
        // the same value again.
        if (required != LoginState::isLoginRequired())
            LoginState::setLoginRequired(required);
    }
    if (m_password) {
        const std::u16string typed = textOf(*m_password);
        // The comparison is by content. An untouched field still equals the placeholder and leaves
        // the stored digest alone, while "abc" or an emptied field replaces it.
        if (typed != kPasswordPlaceholder)
            LoginState::setPasswordDigest(LoginState::computePasswordDigest(typed.c_str()));
    }
    return kResultOk;
}

void DUVEVIController::serverStarted(HTTP::MultiThreadedServer& server)
{
    setAddressText(addressTextOf(server));
}

void DUVEVIController::serverStartFailed(HTTP::MultiThreadedServer&)
{
    setAddressText(kServerFailedText);
}

void DUVEVIController::serverStopped(HTTP::MultiThreadedServer&)
{
    setAddressText(kServerStoppedText);
}

// The sender and the message do not matter, because refreshTable reads the current state of the
// node table each time.
void DUVEVIController::update(FUnknown*, std::int32_t)
{
    refreshTable();
}

std::u16string DUVEVIController::addressTextOf(HTTP::MultiThreadedServer& server)
{
    // Port 0 means that no usable address can be formed yet, so it gives the same empty text as a
    // stopped server.
    const std::uint16_t port = server.getDescription().getPort();
    if (!server.isRunning() || port == 0)
        return {};
    std::vector<std::string> addresses;
    static_cast<void>(getLocalIPAddresses(addresses)); // false: none, the text stays empty
    std::string text;
    for (const std::string& address : addresses) {
        // The separator goes in front of every entry but the first, so two addresses get one " , "
        // between them and a single address gets none.
        if (!text.empty())
            text += " , ";
        text += "http://" + address + ":" + std::to_string(port) + "/";
    }
    return wideOf(text);
}

std::u16string DUVEVIController::currentAddressText()
{
    bool failed = false;
    IPtr<HTTP::MultiThreadedServer> server = bindingServer(&failed);
    // A server that could open none of its ports is gone from the binding; the view says so.
    if (failed)
        return kServerFailedText;
    return server ? addressTextOf(*server) : std::u16string();
}

void DUVEVIController::setAddressText(const std::u16string& text)
{
    if (m_addresses)
        m_addresses->setTextEx(text.c_str(), false);
}

void DUVEVIController::refreshTable()
{
    if (!m_nodes)
        return;
    // Without a node table the control gets a null source and 0 rows, so source and count always
    // agree.
    VUXNodeContainer* table = VUXNodeContainer::instance();
    if (IPtr<ITableControl> control = queryAs<ITableControl>(m_nodes.get())) {
        control->setDataSource(table);
        control->setRowCount(table ? static_cast<std::int32_t>(table->count()) : 0);
    }
    m_nodes->setStateFlag(false);
}

} // namespace RemoteVUX
