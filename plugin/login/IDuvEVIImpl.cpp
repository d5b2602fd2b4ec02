/*
 * Answers the login calls of remote clients and ties each admission to the life of this object.
 * invoke takes the sender from the message, while the in-process methods take it from the message
 * the thread is running; both paths meet in isLoginNeededFor and loginFor. These call admit, which
 * updates the visible list in ConnectedNodes and the table in AuthenticatedNodes. The destructor
 * takes both back, unless another login object still holds the node.
 */
#include "plugin/login/IDuvEVIImpl.h"

#include "core/base/IHostClasses.h"
#include "core/text/String.h"
#include "plugin/LoginState.h"
#include "plugin/hostapi/IApplicationInfo.h"
#include "plugin/hostapi/IHostInformation.h"
#include "plugin/login/AuthenticatedNodes.h"
#include "plugin/login/ConnectedNodes.h"
#include "remote/dispatch/DispatchMessage.h"

const MetaClass RemoteVUX::IDuvEVIImpl::kMetaClass("IDuvEVIImpl", nullptr, nullptr, &Remote::Object::kMetaClass);

namespace RemoteVUX {

namespace {

// Dispatch IDs that invoke answers itself, because their results depend on the sender.
constexpr std::int32_t kIsLoginNeeded = 1;
constexpr std::int32_t kLogin = 2;
constexpr std::int32_t kDigestDigits = 32;

// Tries the sources in order and falls through when an interface is absent or gives a null name.
// The result is a copy, so it outlives the interface pointers and the local String.
std::u16string applicationName(IHostClasses* classes)
{
    if (IPtr<IApplicationInfo> application = classes ? queryAs<IApplicationInfo>(classes) : nullptr)
        if (const char16_t* name = application->getApplicationName())
            return name;
    if (IPtr<IHostInformation> host = classes ? queryAs<IHostInformation>(classes) : nullptr)
        if (const char* name = host->getName()) {
            String wide(name);
            if (const char16_t* converted = wide.text16())
                return converted;
        }
    return u"DUVEVI";
}

FUID currentSender()
{
    const Remote::DispatchMessage* message = Remote::DispatchMessage::getCurrent();
    return message ? FUID(message->getSenderNodeID()) : FUID();
}

} // namespace

IDuvEVIImpl::IDuvEVIImpl(IHostClasses* classes)
    : Object(kDefaultName)
    , m_name(applicationName(classes))
    , m_hostClasses(classes)
{ }

// The copy gets a mutex of its own and reads the other's node through the locking getter. It takes
// over the node's ID but makes no entry in AuthenticatedNodes, so its destruction withdraws
// nothing unless it admitted a node itself.
IDuvEVIImpl::IDuvEVIImpl(const IDuvEVIImpl& other)
    : Object(other)
    , SkeletonOf<IDuvEVI>()
    , m_name(other.m_name)
    , m_hostClasses(other.m_hostClasses)
    , m_admittedNode(other.getAdmittedNode())
{ }

IDuvEVIImpl::~IDuvEVIImpl()
{
    // Withdrawn before isAdmitted is asked, or this object's own entry would still count. The
    // table's answer is used rather than m_admittedNode: after forgetNode or clear it is empty,
    // and the list is left alone.
    const FUID admitted = AuthenticatedNodes::withdrawAdmission(this);
    // The node stays listed while another of its login objects still admits it.
    if (admitted.isValid() && !AuthenticatedNodes::isAdmitted(admitted))
        if (ConnectedNodes* nodes = ConnectedNodes::instance())
            static_cast<void>(nodes->remove(admitted)); // listed or not, it is gone now
}

FUID IDuvEVIImpl::getAdmittedNode() const
{
    std::lock_guard locked(m_admittedLock);
    return m_admittedNode;
}

void IDuvEVIImpl::admit(const FUID& sender)
{
    if (!sender.isValid())
        return;
    if (ConnectedNodes* nodes = ConnectedNodes::instance())
        static_cast<void>(nodes->add(sender)); // listed already or now
    FUID previous;
    {
        std::lock_guard locked(m_admittedLock);
        previous = m_admittedNode;
        m_admittedNode = sender;
    }
    // This moves the object's entry away from the previous node, so the check below sees only the
    // entries of others. Going from A to B, A leaves the list if its count fell from 1 to 0, but
    // stays if it fell from 2 to 1.
    AuthenticatedNodes::admit(sender, this);
    if (previous.isValid() && previous != sender && !AuthenticatedNodes::isAdmitted(previous))
        if (ConnectedNodes* nodes = ConnectedNodes::instance())
            static_cast<void>(nodes->remove(previous)); // listed or not, it is gone now
}

bool IDuvEVIImpl::isLoginNeededFor(const FUID& sender)
{
    // A sender that another login object admitted needs no login either, and then gets an entry
    // from this object too, so it stays admitted when the other object goes.
    const bool needed = LoginState::isLoginRequired() && !AuthenticatedNodes::isAdmitted(sender);
    if (!needed)
        admit(sender);
    return needed;
}

std::int64_t IDuvEVIImpl::loginFor(const FUID& sender, const CmObject* credential)
{
    // The class is checked before the static_cast; a null credential or another type ends in
    // kLoginNotAText.
    const auto* text = credential && credential->isTypeOf(CmString::kClassName, false)
        ? static_cast<const CmString*>(credential)
        : nullptr;
    if (!text)
        return kLoginNotAText;
    // The conversion to 8 bits changes the String it is called on, so it works on a copy and
    // leaves the caller's credential as it was.
    String copy(static_cast<const String&>(*text));
    Md5Digest given {};
    bool accepted = false;
    if (copy.length() == kDigestDigits && copy.convertTo8Bit(CodePage::UTF8)
        && LoginState::digestFromHex(copy.text8(), given))
        accepted = LoginState::matchesPassword(given);
    // Reached by text that is no digest and also by 32 digits that did not match as one. A text of
    // 40 characters, for example, skips the digest check and is hashed whole.
    if (!accepted) {
        // A fresh copy, since the first one may already have been converted to 8 bits.
        String whole(static_cast<const String&>(*text));
        const char16_t* wide = whole.text16();
        if (!wide)
            return kLoginRefused;
        accepted = LoginState::matchesPassword(LoginState::digestOfText(wide));
    }
    if (!accepted)
        return kLoginRefused;
    admit(sender);
    return kLoginAccepted;
}

CmString* IDuvEVIImpl::getName()
{
    return makeObject<CmString>(m_name.c_str()).take();
}

bool IDuvEVIImpl::isLoginNeeded()
{
    return isLoginNeededFor(currentSender());
}

std::int64_t IDuvEVIImpl::login(CmString* credential)
{
    return loginFor(currentSender(), credential);
}

CmString* IDuvEVIImpl::getVersion()
{
    return makeObject<CmString>(kVersion).take();
}

ResultCode IDuvEVIImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IDuvEVI>(this, iid, object))
        return kResultOk;
    return Object::queryInterface(iid, object);
}

Remote::DispatchResult IDuvEVIImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IDuvEVI::iid)
        return Remote::kDispatchNotHandled;
    const FUID sender = message.getSenderNodeID();
    switch (message.getDispatchID()) {
    case kIsLoginNeeded: {
        if (message.countArguments() != 0)
            return Remote::kDispatchWrongArguments;
        auto answer = makeObject<CmVariant>();
        answer->setInt(isLoginNeededFor(sender) ? 1 : 0);
        message.setReturnValue(answer.take(), true);
        return Remote::kDispatchOk;
    }
    case kLogin: {
        // Checked before getArgument(0) is read; the argument's type is left to loginFor.
        if (message.countArguments() != 1)
            return Remote::kDispatchWrongArguments;
        auto answer = makeObject<CmVariant>();
        answer->setInt(loginFor(sender, message.getArgument(0).getObject()));
        message.setReturnValue(answer.take(), true);
        return Remote::kDispatchOk;
    }
    default:
        // The remaining methods, such as getName and getVersion, do not depend on the sender.
        return dispatch(message);
    }
}

IPtr<CmObject> IDuvEVIImpl::clone() const
{
    return adopt(static_cast<CmObject*>(new IDuvEVIImpl(*this)));
}

} // namespace RemoteVUX
