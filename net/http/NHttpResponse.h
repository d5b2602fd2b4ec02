#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IResponse.h"
#include "net/http/NHttpHeader.h"
#include "net/http/detail/HeadParser.h"

#include <cstdint>
#include <string>

class FStream;

namespace HTTP {

// A response a handler fills and sends, or a client reads. The head goes out as one write: the
// status line, the fields (with Date in UTC added unless set) and the empty line.
class NHttpResponse : public FObject, public NHttpHeader, public IResponse {
    DECLARE_FOBJECT_CLASS(NHttpResponse, FObject, "NHttpResponse")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    explicit NHttpResponse(FStream* stream = nullptr);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Refused (1) once the head was sent.
    std::int32_t setField(const char* name, const char* value) override;

    std::int32_t setVersion(const char* version) override;
    std::int32_t setReason(const char* reason) override;
    std::int32_t setStatus(std::int32_t status) override;
    void setConnectionClose() override;
    [[nodiscard]] const char* getVersion() const override { return m_version.c_str(); }
    [[nodiscard]] const char* getReason() const override { return m_reason.c_str(); }
    [[nodiscard]] std::int32_t getStatus() const override { return m_status; }
    [[nodiscard]] bool isConnectionClose() const override;
    [[nodiscard]] IHeader& getHeader() override { return *this; }
    [[nodiscard]] std::int32_t read() override;
    [[nodiscard]] std::int32_t send() override;
    [[nodiscard]] bool isSent() const override { return m_sent; }
    [[nodiscard]] FStream* getStream() const override { return m_stream.get(); }
    std::int32_t setStream(FStream* stream) override;
    // Makes the response a fresh one on the stream again, keeping its storage for the next answer
    // (the server answers a connection's requests with one object). The head time-out stays.
    void reset(FStream* stream);
    // How long read() may take for a head from a connection (a client's bound on a silent server).
    void setHeadTimeoutMs(std::int32_t timeoutMs) { m_headTimeoutMs = timeoutMs; }

private:
    std::string m_version;
    std::string m_reason;
    std::int32_t m_status = 0;
    IPtr<FStream> m_stream;
    bool m_sent = false;
    std::int32_t m_headTimeoutMs = Net::detail::kDefaultHeadTimeoutMs;
    // The head as it goes out, kept for its storage.
    std::string m_head;
};

} // namespace HTTP
