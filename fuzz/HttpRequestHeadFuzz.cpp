// Feeds arbitrary bytes to the reading of an HTTP request head, as a client sends them. Whatever
// the bytes say, the head found in pieces ends where the head found at once ends, a head that is
// accepted holds nothing that could break a line or frame a body other than by Content-Length,
// the server's quick look-up of the body's length agrees with the full parse, and a request read
// from a stream leaves the stream just after the head.

#include "files/streams/FMemoryStream.h"
#include "net/http/NHttpRequest.h"
#include "net/http/detail/HeadParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

using Net::detail::HeadFault;
using Net::detail::HeadScanner;

namespace {

bool holdsLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    HeadScanner whole;
    const std::size_t wholeEnd = whole.feed(bytes);
    HeadScanner pieces;
    std::size_t piecesEnd = 0;
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 17;
    while (piecesEnd < size && pieces.getState() == HeadScanner::State::NeedMore)
        piecesEnd += pieces.feed(bytes.substr(piecesEnd, step));
    if (pieces.getState() != whole.getState() || piecesEnd != wholeEnd || pieces.getFault() != whole.getFault())
        __builtin_trap();
    if (whole.getState() != HeadScanner::State::Complete)
        return 0;
    if (wholeEnd > Net::detail::kMaxHeadBytes)
        __builtin_trap();

    Net::detail::RequestHead head;
    const HeadFault fault = Net::detail::parseRequestHead(bytes.substr(0, wholeEnd), head);
    // The server's quick look-up of a body's length (it decides whether a body is gathered before
    // a worker takes the request) never differs from the full parse of an accepted head.
    const std::optional<std::uint64_t> quickLength = Net::detail::findContentLength(bytes.substr(0, wholeEnd));
    static_cast<void>(Net::detail::findFieldValue(bytes.substr(0, wholeEnd), "Expect"));
    if (fault == HeadFault::None && quickLength && *quickLength != head.contentLength)
        __builtin_trap();
    if (fault == HeadFault::None) {
        if (head.method.empty() || holdsLineBreakOrNul(head.method) || holdsLineBreakOrNul(head.path)
            || head.path.find(' ') != std::string::npos || head.contentLength > Net::detail::kMaxRequestBodyBytes)
            __builtin_trap();
        for (const Net::detail::HeadField& field : head.fields)
            if (holdsLineBreakOrNul(field.name) || holdsLineBreakOrNul(field.value) || field.name.empty()
                || field.name.find_first_of(" \t:") != std::string::npos)
                __builtin_trap();
    }

    auto stream = makeObject<FMemoryStream>(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size));
    auto request = makeObject<HTTP::NHttpRequest>(stream.get());
    const std::int32_t result = request->read();
    if ((result == 0) != (fault == HeadFault::None))
        __builtin_trap();
    if (result == 0 && stream->tell() != static_cast<std::int64_t>(wholeEnd))
        __builtin_trap();
    return 0;
}
