/*
 * Takes over a buffer's memory as message text, frees it with the message and answers interface
 * queries.
 */
#include "net/websocket/detail/TextMessage.h"

#include <cstdlib>

namespace Net::detail {

TextMessage::TextMessage(HTTP::WebSocket::Client* client, Buffer& payloadAndZero)
    : m_client(client)
    , m_size(payloadAndZero.fillSize())
{
    m_data = static_cast<char*>(payloadAndZero.detachBuffer());
}

TextMessage::~TextMessage()
{
    // detachBuffer must therefore hand over memory that std::free can release.
    std::free(m_data);
}

ResultCode TextMessage::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<HTTP::WebSocket::Message>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

} // namespace Net::detail
