/*
 * Wraps an output and an input stream as one channel to another node. The constructor tunes both
 * sockets for latency, and close shuts the streams down without letting go of them, so pointers
 * borrowed from the connection stay valid until it is destroyed.
 */
#include "remote/streams/Connection.h"

#include "core/base/MetaClass.h"
#include "net/sockets/NSocket.h"
#include "net/streams/NStream.h"

const MetaClass Remote::Connection::kMetaClass("Connection", nullptr, nullptr, &CmObject::kMetaClass);
const MetaClass Remote::NetworkConnection::kMetaClass(
    "NetworkConnection", &createCmObject<Remote::NetworkConnection>, nullptr, &Remote::Connection::kMetaClass);

namespace {

void switchNoDelayOn(NStream* stream)
{
    // A null stream or one without a socket is passed over.
    IPtr<NSocket> socket = stream ? stream->getSocket() : IPtr<NSocket>();
    if (socket)
        static_cast<void>(socket->setNoDelay(true)); // only latency: the channel works without it
}

} // namespace

Remote::NetworkConnection::NetworkConnection(NStream* output, NStream* input)
    : m_output(output)
    , m_input(input)
{
    switchNoDelayOn(output);
    switchNoDelayOn(input);
}

Remote::NetworkConnection::~NetworkConnection() = default;

void Remote::NetworkConnection::close()
{
    if (m_output)
        m_output->shutdown();
    if (m_input)
        m_input->shutdown();
}

// The copy shares the streams, so closing either connection ends the channel for both.
IPtr<CmObject> Remote::NetworkConnection::clone() const
{
    return makeObject<NetworkConnection>(m_output.get(), m_input.get());
}
