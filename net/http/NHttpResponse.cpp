#include "net/http/NHttpResponse.h"

#include "core/base/MetaClass.h"
#include "core/text/String.h"
#include "files/streams/FStream.h"
#include "net/http/detail/HeadInput.h"
#include "net/http/detail/HeadParser.h"
#include "net/streams/NStream.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"
#include "objects/HttpDate.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

FUnknown* createResponse()
{
    return static_cast<HTTP::IResponse*>(new HTTP::NHttpResponse());
}

const MetaClass kResponseRecord(nullptr, &createResponse, HTTP::IResponse::iid.bytes());

} // namespace

namespace HTTP {

namespace {

// Now, in UTC, as the Date field writes it; empty when the clock cannot be read. Each thread
// formats it once a second.
std::string formatCurrentHttpDate(std::time_t now)
{
    std::tm utc {};
    if (gmtime_r(&now, &utc) == nullptr)
        return {};
    String text;
    if (!formatHttpDate(
            CmDate(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900), CmTime(utc.tm_hour, utc.tm_min, utc.tm_sec), text))
        return {};
    return text.text8();
}

const std::string& currentHttpDate()
{
    thread_local std::time_t formattedAt = -1;
    thread_local std::string formatted;
    const std::time_t now = std::time(nullptr);
    if (now != formattedAt || formatted.empty()) {
        formatted = formatCurrentHttpDate(now);
        formattedAt = now;
    }
    return formatted;
}

} // namespace

NHttpResponse::NHttpResponse(FStream* stream)
    : m_stream(stream)
{ }

ResultCode NHttpResponse::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IResponse>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int32_t NHttpResponse::setField(const char* name, const char* value)
{
    return m_sent ? kRefused : NHttpHeader::setField(name, value);
}

std::int32_t NHttpResponse::setVersion(const char* version)
{
    m_version = version != nullptr ? version : "";
    return 0;
}

std::int32_t NHttpResponse::setReason(const char* reason)
{
    m_reason = reason != nullptr ? reason : "";
    return 0;
}

std::int32_t NHttpResponse::setStatus(std::int32_t status)
{
    m_status = status;
    return 0;
}

void NHttpResponse::setConnectionClose()
{
    static_cast<void>(setField("Connection", "close")); // refused only after sending, which leaves it as it was
}

bool NHttpResponse::isConnectionClose() const
{
    const char* value = getField("Connection");
    return value != nullptr && std::strcmp(value, "close") == 0;
}

std::int32_t NHttpResponse::setStream(FStream* stream)
{
    m_stream = stream;
    return 0;
}

void NHttpResponse::reset(FStream* stream)
{
    if (m_stream.get() != stream)
        m_stream = stream;
    clearFields();
    m_version.clear();
    m_reason.clear();
    m_status = 0;
    m_sent = false;
}

std::int32_t NHttpResponse::send()
{
    // Version and reason go into the status line as they are, so they must not break it.
    const auto fitsStatusLine
        = [](const std::string& text) { return !text.empty() && Net::detail::isFieldValue(text); };
    if (m_sent || !m_stream || !fitsStatusLine(m_version) || !fitsStatusLine(m_reason))
        return kRefused;
    static_cast<void>(setField("Date", currentHttpDate().c_str())); // a Date set earlier stays
    std::string& head = m_head;
    head.clear();
    char status[12];
    const auto [statusEnd, statusError] = std::to_chars(status, status + sizeof status, m_status);
    static_cast<void>(statusError); // an int32 always fits
    head.append(m_version).append(1, ' ').append(status, statusEnd).append(1, ' ').append(m_reason);
    head.append("\r\n");
    appendFields(head);
    head.append("\r\n");
    // A head announcing a body goes out with the body's first write, in one system call; the
    // server sends it at the latest when the request has been answered. An interim answer (such as
    // the switch to another protocol) goes at once.
    std::uint64_t bodyLength = 0;
    if (m_status >= 200 && getContentLength(bodyLength) == 0 && bodyLength > 0
        && m_stream->isTypeOf(NStream::kClassName)) {
        static_cast<NStream&>(*m_stream).deferOutput(head.data(), static_cast<std::int32_t>(head.size()));
        m_sent = true;
        return kOk;
    }
    if (m_stream->writeRaw(head.data(), static_cast<std::int32_t>(head.size()))
        != static_cast<std::int64_t>(head.size()))
        return kRefused;
    m_sent = true;
    return kOk;
}

std::int32_t NHttpResponse::read()
{
    if (!m_stream)
        return kNoStream;
    std::string head;
    Net::detail::HeadFault fault = Net::detail::HeadFault::None;
    if (m_stream->isTypeOf(NStream::kClassName)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_headTimeoutMs);
        Net::detail::ConnectionHeadInput input(static_cast<NStream&>(*m_stream), deadline);
        fault = Net::detail::readHead(input, head);
    } else {
        Net::detail::StreamHeadInput input(*m_stream);
        fault = Net::detail::readHead(input, head);
    }
    if (fault != Net::detail::HeadFault::None)
        return kRefused;
    // The status line: version, a number, and the reason as the rest of the line.
    std::string_view text(head);
    const std::size_t lineEnd = text.find("\r\n");
    const std::string_view line = text.substr(0, lineEnd);
    const std::size_t firstBlank = line.find(' ');
    if (firstBlank == std::string_view::npos)
        return kRefused;
    m_version = line.substr(0, firstBlank);
    std::string_view rest = line.substr(firstBlank + 1);
    const std::size_t secondBlank = rest.find(' ');
    const std::string_view number = rest.substr(0, secondBlank);
    std::int32_t status = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), status);
    if (error != std::errc() || end != number.data() + number.size())
        return kRefused;
    m_status = status;
    m_reason = secondBlank == std::string_view::npos ? std::string() : std::string(rest.substr(secondBlank + 1));
    std::vector<Net::detail::HeadField> fields;
    if (Net::detail::parseFieldLines(text.substr(lineEnd + 2), fields) != Net::detail::HeadFault::None)
        return kRefused;
    for (const Net::detail::HeadField& field : fields)
        static_cast<void>(NHttpHeader::setField(field.name.c_str(), field.value.c_str())); // checked by the parser
    return kOk;
}

} // namespace HTTP
