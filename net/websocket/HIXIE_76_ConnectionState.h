#pragma once

#include "core/base/FObject.h"
#include "net/websocket/detail/Draft76Decoder.h"

namespace HTTP::WebSocket {

// The reader state of one old-style connection, kept as the client's attribute kAttributeName.
class HIXIE_76_ConnectionState : public FObject {
    DECLARE_FOBJECT_CLASS(HIXIE_76_ConnectionState, FObject, "HIXIE_76_ConnectionState")

public:
    static constexpr const char* kAttributeName = "HIXIE_76_ConnectionState";

    Net::detail::Draft76Decoder decoder;
};

} // namespace HTTP::WebSocket
