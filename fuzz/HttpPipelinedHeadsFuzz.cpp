// Feeds arbitrary bytes to the server's reading of two requests sent back to back on one
// connection, as a pipelining client sends them: the first head, the body its Content-Length
// announces, then the second head. Whatever the bytes say, the second request is read from where
// the first one's body ends (never from inside it), in pieces as at once, and a refused first
// head leaves nothing read as a second request.

#include "FuzzSupport.h"

#include "files/streams/FMemoryStream.h"
#include "net/http/NHttpRequest.h"
#include "net/http/detail/HeadParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzSupport::check;
using FuzzSupport::PieceStream;

namespace {

struct Outcome {
    std::int32_t first = -1;
    std::int32_t second = -1;
    std::int64_t secondStart = -1;
    std::string secondPath;
};

Outcome readTwo(FStream& stream, std::size_t size)
{
    Outcome outcome;
    auto first = makeObject<HTTP::NHttpRequest>(&stream);
    outcome.first = first->read();
    if (outcome.first != 0)
        return outcome;
    // The handler takes the body it was announced, as far as it is there.
    std::uint64_t length = 0;
    if (first->getHeader().getContentLength(length) != 0)
        length = 0;
    std::vector<char> body(static_cast<std::size_t>(std::min<std::uint64_t>(length, size)));
    std::size_t taken = 0;
    while (taken < body.size()) {
        const std::int64_t read = stream.readRaw(body.data() + taken, static_cast<std::int32_t>(body.size() - taken));
        if (read <= 0)
            break;
        taken += static_cast<std::size_t>(read);
    }
    if (first->getUnreadBodyBytes() > 0)
        return outcome; // the server closes such a connection
    outcome.secondStart = stream.tell();
    auto second = makeObject<HTTP::NHttpRequest>(&stream);
    outcome.second = second->read();
    if (outcome.second == 0)
        outcome.secondPath = second->getPath();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto whole = makeObject<FMemoryStream>(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size));
    const Outcome atOnce = readTwo(*whole, size);
    auto pieces = makeObject<PieceStream>(
        const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size), size == 0 ? 1 : 1 + data[0] % 13);
    const Outcome inPieces = readTwo(*pieces, size);

    check(atOnce.first == inPieces.first && atOnce.second == inPieces.second);
    check(atOnce.secondStart == inPieces.secondStart && atOnce.secondPath == inPieces.secondPath);
    if (atOnce.first != 0)
        check(atOnce.second == -1);
    if (atOnce.secondStart >= 0) {
        // The second head begins after the first head and its whole body.
        Net::detail::HeadScanner scanner;
        const std::size_t headEnd = scanner.feed(std::string_view(reinterpret_cast<const char*>(data), size));
        check(scanner.getState() == Net::detail::HeadScanner::State::Complete);
        check(static_cast<std::size_t>(atOnce.secondStart) >= headEnd);
    }
    return 0;
}
