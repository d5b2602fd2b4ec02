/*
 * Wraps received text as a reference-counted message object that owns its characters and holds its
 * client through an IPtr.
 */
#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/memory/Buffer.h"
#include "net/websocket/Client.h"
#include "net/websocket/Message.h"

namespace Net::detail {

// A received text message: it takes the memory of a payload that ends in one zero byte.
class TextMessage : public FObject, public HTTP::WebSocket::Message {
    DECLARE_FOBJECT_CLASS(TextMessage, FObject, "TextMessage")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    TextMessage(HTTP::WebSocket::Client* client, Buffer& payloadAndZero);
    ~TextMessage() override;
    // A copy would free the same m_data a second time.
    TextMessage(const TextMessage&) = delete;
    TextMessage& operator=(const TextMessage&) = delete;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] std::int32_t getType() const override { return kText; }
    [[nodiscard]] std::int64_t getSize() const override { return m_size; }
    [[nodiscard]] const char* getText() const override { return m_data; }
    // Null for text: callers reach the characters through getText.
    [[nodiscard]] const void* getData() const override { return nullptr; }
    [[nodiscard]] IPtr<HTTP::WebSocket::Client> getClient() const override { return m_client; }

private:
    IPtr<HTTP::WebSocket::Client> m_client;
    // Owned: detached from the buffer in the constructor and freed in the destructor.
    char* m_data;
    // The buffer's fill size when the message was made.
    std::int64_t m_size;
};

} // namespace Net::detail
