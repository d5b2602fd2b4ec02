/*
 * Connects "duomp" URLs to TCP streams. Registration at start-up ties the scheme to create;
 * openStream then connects the handler's own stream object and hands it to the base class, where
 * callers fetch it, and closeStream takes it back.
 */
#include "net/messenger/NUrlMsgHandler.h"

#include "core/base/OneTimeProcedure.h"
#include "net/urls/FUrl.h"

#include <netinet/in.h>

const MetaClass NUrlMsgHandler::kMetaClass("NUrlMsgHandler", nullptr, nullptr, &FUrlHandler::kMetaClass);

namespace {

const OneTimeProcedure kRegistration(
    OneTimeProcedure::Kind::Init,
    [] { return FUrlHandler::registerScheme("duomp", NUrlMsgHandler::kDefaultPort, &NUrlMsgHandler::create); },
    "NUrlMsgHandler", 50);

} // namespace

NUrlMsgHandler::NUrlMsgHandler(FUrl* url)
    : FUrlHandler(url)
    , m_connection(makeObject<NStream>(NStream::RecordAddresses::Yes))
{ }

NUrlMsgHandler::NUrlMsgHandler(const NUrlMsgHandler& other)
    : FUrlHandler(other.getUrl())
    , m_connection(other.m_connection)
{ }

IPtr<FUrlHandler> NUrlMsgHandler::create(FUrl& url)
{
    return adopt<FUrlHandler>(new NUrlMsgHandler(&url));
}

bool NUrlMsgHandler::openStream()
{
    FUrl* url = getUrl();
    if (!url)
        return false;
    if (url->getPort() == 0)
        static_cast<void>(url->setDefaultPort()); // the scheme is registered: the handler came from it
    if (!m_connection->open(url->getHost().c_str(), url->getPort(), IPPROTO_TCP))
        return false;
    // Set after a successful connect, so a failed open hands out no stream and closeStream can
    // tell that nothing is open.
    setStream(m_connection);
    return true;
}

bool NUrlMsgHandler::closeStream()
{
    if (!getStream())
        return false;
    static_cast<void>(m_connection->close()); // always true
    setStream({});
    return true;
}

IPtr<CmObject> NUrlMsgHandler::clone() const
{
    return adopt<CmObject>(new NUrlMsgHandler(*this));
}
