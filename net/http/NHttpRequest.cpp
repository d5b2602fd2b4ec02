#include "net/http/NHttpRequest.h"

#include "core/base/MetaClass.h"
#include "files/streams/FStream.h"
#include "net/http/detail/HeadInput.h"
#include "net/streams/NStream.h"

#include <chrono>

namespace {

FUnknown* createRequest()
{
    return static_cast<HTTP::IRequest*>(new HTTP::NHttpRequest());
}

const MetaClass kRequestRecord(nullptr, &createRequest, HTTP::IRequest::iid.bytes());

} // namespace

namespace HTTP {

using Net::detail::HeadFault;

NHttpRequest::NHttpRequest(FStream* stream)
    : m_stream(stream)
{ }

ResultCode NHttpRequest::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRequest>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int32_t NHttpRequest::setMethod(const char* method)
{
    m_method = method != nullptr ? method : "";
    return 0;
}

std::int32_t NHttpRequest::setVersion(const char* version)
{
    m_version = version != nullptr ? version : "";
    return 0;
}

std::int32_t NHttpRequest::setPath(const char* path)
{
    m_path = path != nullptr ? path : "";
    return 0;
}

std::int32_t NHttpRequest::setStream(FStream* stream)
{
    m_stream = stream;
    return 0;
}

std::int32_t NHttpRequest::read()
{
    if (!m_stream)
        return kNoStream;
    m_bodyLength = 0;
    std::string head;
    Net::detail::RequestHead parsed;
    if (m_stream->isTypeOf(NStream::kClassName) && readHeldHead(static_cast<NStream&>(*m_stream), parsed)) {
        // Parsed where the bytes lie.
    } else if (m_stream->isTypeOf(NStream::kClassName)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_readTimeoutMs);
        Net::detail::ConnectionHeadInput input(static_cast<NStream&>(*m_stream), deadline);
        m_fault = Net::detail::readHead(input, head);
        if (m_fault == HeadFault::None)
            m_fault = Net::detail::parseRequestHead(head, parsed);
    } else {
        Net::detail::StreamHeadInput input(*m_stream);
        m_fault = Net::detail::readHead(input, head);
        if (m_fault == HeadFault::None)
            m_fault = Net::detail::parseRequestHead(head, parsed);
    }
    if (m_fault != HeadFault::None)
        return kMalformed;
    m_method = std::move(parsed.method);
    m_path = std::move(parsed.path);
    m_version = std::move(parsed.version);
    for (const Net::detail::HeadField& field : parsed.fields)
        static_cast<void>(setField(field.name.c_str(), field.value.c_str())); // the parser checked them
    m_bodyLength = parsed.contentLength;
    m_bodyStart = m_stream->tell();
    return kOk;
}

bool NHttpRequest::readHeldHead(NStream& stream, Net::detail::RequestHead& parsed)
{
    // The server gathers a head before a worker reads it: it is parsed where it lies and taken,
    // and whatever follows it (a body, the next request, a protocol's first frames) stays held.
    const std::string_view held = stream.getHeldInput();
    if (held.empty())
        return false;
    Net::detail::HeadScanner scanner;
    const std::size_t headBytes = scanner.feed(held);
    switch (scanner.getState()) {
    case Net::detail::HeadScanner::State::NeedMore:
        return false; // the rest is read from the connection
    case Net::detail::HeadScanner::State::Refused:
        m_fault = scanner.getFault();
        return true;
    case Net::detail::HeadScanner::State::Complete:
        break;
    }
    m_fault = Net::detail::parseRequestHead(held.substr(0, headBytes), parsed);
    static_cast<void>(stream.takeHeldInput(headBytes)); // all of them are held
    return true;
}

std::uint64_t NHttpRequest::getUnreadBodyBytes() const
{
    if (!m_stream)
        return 0;
    const std::int64_t read = m_stream->tell() - m_bodyStart;
    return read >= 0 && static_cast<std::uint64_t>(read) < m_bodyLength
        ? m_bodyLength - static_cast<std::uint64_t>(read)
        : 0;
}

std::int32_t NHttpRequest::write()
{
    if (!m_stream)
        return kNoStream;
    const std::string line = m_method + ' ' + m_path + ' ' + m_version + "\r\n";
    if (m_stream->writeRaw(line.data(), static_cast<std::int32_t>(line.size()))
        != static_cast<std::int64_t>(line.size()))
        return kShortWrite;
    if (NHttpHeader::write(*m_stream) != 0)
        return kNoStream;
    return m_stream->writeRaw("\r\n", 2) == 2 ? kOk : kShortWrite;
}

} // namespace HTTP
