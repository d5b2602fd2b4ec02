/*
 * Lets a test call a request handler without a network: exchange() builds a request from plain
 * strings, runs the handler with memory streams behind request and response, and returns its
 * result together with the bytes written. splitAnswer() then makes those bytes comparable by
 * cutting them into head and body and removing the changing date.
 */
#pragma once

#include "files/streams/FMemoryStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequestHandler.h"
#include "net/http/NHttpRequest.h"
#include "net/http/NHttpResponse.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace NetTestSupport {

// One request handed to a handler directly, its answer written into memory.
struct HandlerExchange {
    // Stays -1 until the handler's own result replaces it.
    std::int32_t result = -1;
    IPtr<HTTP::NHttpResponse> response;
    std::string written;
};

inline HandlerExchange exchange(HTTP::IRequestHandler& handler, const char* method, const char* target,
    const std::vector<std::pair<const char*, const char*>>& fields = {}, const char* version = "HTTP/1.1")
{
    auto input = makeObject<FMemoryStream>();
    auto output = makeObject<FMemoryStream>();
    auto request = makeObject<HTTP::NHttpRequest>(input.get());
    request->setMethod(method);
    request->setPath(target);
    request->setVersion(version);
    for (const auto& [name, value] : fields)
        static_cast<void>(request->getHeader().setField(name, value)); // a refused field is simply absent
    HandlerExchange result;
    result.response = makeObject<HTTP::NHttpResponse>(output.get());
    bool takenOver = false;
    result.result = handler.handleRequest(*request, *result.response, takenOver, nullptr);
    result.written.assign(reinterpret_cast<const char*>(output->getData()), std::size_t(output->getSize()));
    return result;
}

// The head with its DATE line taken out (the clock's), and the body.
inline std::pair<std::string, std::string> splitAnswer(const std::string& written)
{
    // The head keeps its closing blank line, hence the 4. Without a blank line everything counts
    // as head and the body is empty.
    const std::size_t end = written.find("\r\n\r\n");
    std::string head = written.substr(0, end == std::string::npos ? written.size() : end + 4);
    const std::size_t date = head.find("DATE: ");
    // The line is cut together with its CRLF: with "DATE: x" at 17 its CRLF is at 24, so 24 + 2 -
    // 17 = 9 characters go.
    if (date != std::string::npos)
        head.erase(date, head.find("\r\n", date) + 2 - date);
    return { head, end == std::string::npos ? std::string() : written.substr(end + 4) };
}

} // namespace NetTestSupport
