/*
 * Turns an HTTP request head into method, path, version and fields, or writes those back out as a
 * head. Reading first tries bytes the connection already holds, then falls back to pulling the
 * head from the stream; each route ends in the same parser and leaves its verdict in m_fault. A
 * good read also notes the body's length and starting position, from which the unread remainder is
 * worked out later. An object used for several requests needs reset before each read, because read
 * does not clear the field map.
 */
#include "net/http/NHttpRequest.h"

#include "core/base/MetaClass.h"
#include "files/streams/FStream.h"
#include "net/http/detail/HeadInput.h"
#include "net/streams/NStream.h"

#include <chrono>

namespace {

FUnknown* createRequest()
{
    // The cast selects the IRequest base, so the FUnknown pointer handed out is the one reached
    // through that interface.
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

void NHttpRequest::reset(FStream* stream)
{
    if (m_stream.get() != stream)
        m_stream = stream;
    clearFields();
    // The parsed head's storage is kept within the same bounds as the fields'.
    std::vector<Net::detail::HeadField>& parsed = m_parsed.fields;
    // Entries past the limit go first, so the loop below only has to check the ones that stay.
    if (parsed.size() > kKeptFields)
        parsed.resize(kKeptFields);
    for (Net::detail::HeadField& field : parsed) {
        // Swapping with a temporary gives the large buffer up; clear() would typically keep the
        // capacity.
        if (field.name.capacity() > kKeptFieldBytes)
            std::string().swap(field.name);
        if (field.value.capacity() > kKeptFieldBytes)
            std::string().swap(field.value);
    }
    if (m_parsed.path.capacity() > kKeptFieldBytes)
        std::string().swap(m_parsed.path);
    if (m_path.capacity() > kKeptFieldBytes)
        std::string().swap(m_path);
    // The entries in m_parsed still hold old text; this zero count is what marks them as not in
    // use.
    m_parsedFields = 0;
    m_method.clear();
    m_version.clear();
    m_path.clear();
    m_fault = HeadFault::None;
    m_bodyLength = 0;
    m_bodyStart = 0;
}

std::int32_t NHttpRequest::read()
{
    if (!m_stream)
        return kNoStream;
    // Zeroed before anything can fail, so after a refused head getUnreadBodyBytes reports 0 and
    // not the previous request's body.
    m_bodyLength = 0;
    std::string head;
    Net::detail::RequestHead& parsed = m_parsed;
    // True means the held bytes settled the matter, for good or ill: a refused head also lands
    // here, and m_fault is checked below.
    if (m_stream->isTypeOf(NStream::kClassName) && readHeldHead(static_cast<NStream&>(*m_stream), parsed)) {
        // Parsed where the bytes lie.
    } else if (m_stream->isTypeOf(NStream::kClassName)) {
        // One deadline is fixed for the whole head, so bytes trickling in do not extend it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_readTimeoutMs);
        Net::detail::ConnectionHeadInput input(static_cast<NStream&>(*m_stream), deadline);
        m_fault = Net::detail::readHead(input, head);
        if (m_fault == HeadFault::None)
            m_fault = Net::detail::parseRequestHeadInPlace(head, parsed, m_parsedFields);
    } else {
        Net::detail::StreamHeadInput input(*m_stream);
        m_fault = Net::detail::readHead(input, head);
        if (m_fault == HeadFault::None)
            m_fault = Net::detail::parseRequestHeadInPlace(head, parsed, m_parsedFields);
    }
    if (m_fault != HeadFault::None)
        return kMalformed;
    m_method.assign(parsed.method);
    m_path.assign(parsed.path);
    m_version.assign(parsed.version);
    // Entries from m_parsedFields onwards may be left from an earlier, longer head and must not be
    // copied.
    for (std::size_t i = 0; i < m_parsedFields; ++i) // the parser checked them
        static_cast<void>(setField(parsed.fields[i].name.c_str(), parsed.fields[i].value.c_str()));
    m_bodyLength = parsed.contentLength;
    // Taken once the head is consumed, so the position is that of the first body byte.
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
        // Nothing is taken from the stream here; returning true stops read from trying the
        // connection.
        m_fault = scanner.getFault();
        return true;
    case Net::detail::HeadScanner::State::Complete:
        break;
    }
    // The view refers to bytes the stream holds, so parsing comes before taking them. They are
    // taken even if the parser finds a fault.
    m_fault = Net::detail::parseRequestHeadInPlace(held.substr(0, headBytes), parsed, m_parsedFields);
    static_cast<void>(stream.takeHeldInput(headBytes)); // all of them are held
    return true;
}

std::uint64_t NHttpRequest::getUnreadBodyBytes() const
{
    if (!m_stream)
        return 0;
    // With the body starting at 120, a length of 50 and the stream now at 150, 30 bytes are read
    // and 20 remain. A position before the start or past the end yields 0.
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
