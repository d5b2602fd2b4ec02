#pragma once

#include "net/websocket/detail/TextMessage.h"

namespace HTTP::WebSocket {

// A text message received over protocol version 13.
class HYBI_17_Message : public Net::detail::TextMessage {
    DECLARE_FOBJECT_CLASS(HYBI_17_Message, TextMessage, "HYBI_17_Message")

public:
    using TextMessage::TextMessage;
};

} // namespace HTTP::WebSocket
