/*
 * Ties a service's network description, its connector thread and the find-service manager
 * together. start makes the manager and the thread; the thread's messages come back through
 * handleMessage, which records the port, publishes the service and passes connections to the
 * subclass. A later change of the description reaches update, which publishes it anew, and stop
 * withdraws the service and ends the thread. A manager together with a non-zero port in the
 * description stands for a service that is up.
 */
#include "net/servers/NServiceServer.h"

#include "core/base/ClassFactory.h"
#include "core/base/MetaClass.h"
#include "net/discovery/INetworkFindServiceManager.h"
#include "net/servers/NServiceConnectorThread.h"
#include "net/streams/NStream.h"
#include "objects/IMessage2.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <cstring>

const MetaClass NServiceServer::kMetaClass("NServiceServer", nullptr, nullptr, &CmObject::kMetaClass);

NServiceServer::NServiceServer(const char* serviceName, const char* serviceType, const char* protocol,
    const char* domain, std::uint16_t firstPort, std::uint16_t lastPort)
    : m_description(makeObject<NNetworkServiceDescription>(serviceName, serviceType, protocol, domain))
    , m_firstPort(firstPort)
    , m_lastPort(lastPort)
{
    m_description->addDependent(this);
}

NServiceServer::~NServiceServer()
{
    // A subclass's destructor stops first, while its overrides still exist; this is the rest.
    static_cast<void>(NServiceServer::stop());
    m_description->removeDependent(this);
    // Comes after stop, because the connector thread could post further messages to this object
    // until it is joined.
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
}

std::int32_t NServiceServer::start(std::int32_t backlog)
{
    if (!m_manager) {
        ClassFactory* factory = ClassFactory::instance(true);
        m_manager = factory ? queryAs<INetworkFindServiceManager>(factory->createByClassId(INetworkFindServiceManager::iid))
                            : IPtr<INetworkFindServiceManager>();
        if (!m_manager)
            return 1;
    }
    const char* protocolText = m_description->getProtocol();
    const std::int32_t protocol = protocolText != nullptr && std::strcmp(protocolText, "udp") == 0 ? 17 : 6;
    m_connectorThread.reset(); // a restart replaces a thread left from before
    m_connectorThread = std::make_unique<NServiceConnectorThread>(*this, m_firstPort, m_lastPort, protocol, backlog);
    if (m_connectorThread->start() != 0) {
        m_connectorThread.reset();
        return 1;
    }
    return 0;
}

std::int32_t NServiceServer::stop()
{
    if (m_manager) {
        static_cast<void>(m_manager->unregisterService(m_description.get())); // 1 when it was never published
        m_manager = nullptr;
    }
    m_connectorThread.reset();
    // The manager is already null here, so an update set off by this change returns without
    // publishing anything.
    static_cast<void>(m_description->setPort(0));
    return 0;
}

void NServiceServer::update(FUnknown* changed, std::int32_t message)
{
    // Goes on only for message 1 from this object's own description, while there are a manager and
    // a port. Both sides are compared as FObject, since interface pointers to one object can
    // differ.
    if (message != 1 || !m_manager || m_description->getPort() == 0
        || !FObject::fromUnknown(changed) || FObject::fromUnknown(changed) != m_description.get())
        return;
    static_cast<void>(m_manager->unregisterService(m_description.get()));
    static_cast<void>(m_manager->registerService(m_description.get()));
}

bool NServiceServer::handleMessage(IMessage2& message)
{
    if (message.isMessageID(NServiceConnectorThread::kMsgServerUp)) {
        std::int64_t port = 0;
        static_cast<void>(message.getInt("port", port));
        static_cast<void>(m_description->setPort(static_cast<std::uint16_t>(port)));
        if (m_manager)
            static_cast<void>(m_manager->registerService(m_description.get())); // a missing daemon leaves it unpublished
        serverUp(static_cast<std::uint16_t>(port));
        return true;
    }
    // The up and failed messages are posted through the messenger, but this one comes by a direct
    // call on the connector thread, so connectionEstablished can run at the same time as the other
    // cases.
    if (message.isMessageID(NServiceConnectorThread::kMsgConnectionEstablished)) {
        if (auto* stream = castObject<NStream>(message.getUnknown("NStream")))
            connectionEstablished(*stream);
        return true;
    }
    if (message.isMessageID(NServiceConnectorThread::kMsgServerFailed)) {
        serverFailed();
        return true;
    }
    return CmObject::handleMessage(message);
}
