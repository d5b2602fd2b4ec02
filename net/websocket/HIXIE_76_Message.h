#pragma once

#include "net/websocket/detail/TextMessage.h"

namespace HTTP::WebSocket {

// A text message received over the old two-key protocol.
class HIXIE_76_Message : public Net::detail::TextMessage {
    DECLARE_FOBJECT_CLASS(HIXIE_76_Message, TextMessage, "HIXIE_76_Message")

public:
    using TextMessage::TextMessage;
};

} // namespace HTTP::WebSocket
