#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IRequest.h"
#include "net/http/NHttpHeader.h"
#include "net/http/detail/HeadParser.h"

#include <cstdint>
#include <string>

class FStream;
class NStream;

namespace HTTP {

// A request read from a connection or a memory stream, or written by a client. Reading is bounded:
// the head must arrive within the read time-out (on a connection), at most 64 KiB, framed only by
// Content-Length (at most 16 MiB); see Net::detail::HeadFault for what is refused.
class NHttpRequest : public FObject, public NHttpHeader, public IRequest {
    DECLARE_FOBJECT_CLASS(NHttpRequest, FObject, "NHttpRequest")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr std::int32_t kDefaultReadTimeoutMs = Net::detail::kDefaultHeadTimeoutMs;

    explicit NHttpRequest(FStream* stream = nullptr);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    std::int32_t setMethod(const char* method) override;
    std::int32_t setVersion(const char* version) override;
    std::int32_t setPath(const char* path) override;
    [[nodiscard]] const char* getMethod() const override { return m_method.c_str(); }
    [[nodiscard]] const char* getVersion() const override { return m_version.c_str(); }
    [[nodiscard]] const char* getPath() const override { return m_path.c_str(); }
    [[nodiscard]] IHeader& getHeader() override { return *this; }
    [[nodiscard]] std::int32_t read() override;
    [[nodiscard]] std::int32_t write() override;
    using NHttpHeader::write;
    [[nodiscard]] FStream* getStream() const override { return m_stream.get(); }
    std::int32_t setStream(FStream* stream) override;

    // Makes the request a fresh one on the stream again, keeping its storage for the next head
    // (the server reads a connection's requests into one object). The read time-out stays.
    void reset(FStream* stream);

    // How long the whole head may take to arrive on a connection.
    void setReadTimeoutMs(std::int32_t timeoutMs) { m_readTimeoutMs = timeoutMs; }
    // Why the last read refused the head (None after a good one).
    [[nodiscard]] Net::detail::HeadFault getFault() const { return m_fault; }
    // The body bytes the last read announced that nobody has read from the stream yet.
    [[nodiscard]] std::uint64_t getUnreadBodyBytes() const;

private:
    // Parses a head that the connection holds whole already, and takes it; false when the held
    // bytes are no whole head (nothing is taken then).
    [[nodiscard]] bool readHeldHead(NStream& stream, Net::detail::RequestHead& parsed);

    std::string m_method;
    std::string m_version;
    std::string m_path;
    IPtr<FStream> m_stream;
    std::int32_t m_readTimeoutMs = kDefaultReadTimeoutMs;
    Net::detail::HeadFault m_fault = Net::detail::HeadFault::None;
    std::uint64_t m_bodyLength = 0;
    std::int64_t m_bodyStart = 0;
    // The last head parsed, kept for its storage.
    Net::detail::RequestHead m_parsed;
    std::size_t m_parsedFields = 0; // this head's fields: the first ones of m_parsed's
};

} // namespace HTTP
