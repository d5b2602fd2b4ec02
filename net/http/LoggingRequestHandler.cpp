/*
 * Formats each request's line and header fields into local buffers, copies both to the log under
 * one lock and returns kNotMine on every path, so neither a missing nor a refusing log keeps a
 * request from the next handler.
 */
#include "net/http/LoggingRequestHandler.h"

#include "core/streaming/IBStream.h"
#include "files/streams/FMemoryStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"

#include <string>

namespace HTTP {

namespace {

void writeAll(IBStream& log, const void* bytes, std::int64_t count)
{
    std::int32_t written = 0;
    // A log that refuses is not the request's problem: the request goes on regardless.
    static_cast<void>(log.write(bytes, static_cast<std::int32_t>(count), &written));
}

} // namespace

LoggingRequestHandler::LoggingRequestHandler(IBStream* log)
    : m_log(log)
{ }

ResultCode LoggingRequestHandler::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRequestHandler>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int32_t LoggingRequestHandler::handleRequest(IRequest& request, IResponse&, bool&, MultiThreadedServer*)
{
    if (!m_log)
        return kNotMine;
    const std::string line
        = std::string(request.getMethod()) + " " + request.getPath() + " " + request.getVersion() + "\r\n";
    FMemoryStream fields;
    static_cast<void>(request.getHeader().write(fields)); // a memory stream takes every byte
    // Taken only once both texts are ready, so workers wait for each other during the two writes
    // alone. Released between them, it would let another request's line land ahead of these
    // fields.
    const std::lock_guard lock(m_lock);
    writeAll(*m_log, line.data(), static_cast<std::int64_t>(line.size()));
    writeAll(*m_log, fields.getData(), fields.getSize());
    return kNotMine;
}

} // namespace HTTP
