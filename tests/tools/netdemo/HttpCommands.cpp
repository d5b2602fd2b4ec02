/*
 * Runs a small HTTP server until a line on standard input, a time limit or a start failure ends
 * it. The serving function takes handlers from its caller, lets the server work on its own threads
 * and meanwhile runs main thread passes, in which it watches an owner object for the failure
 * message. The demo command supplies a handler for fixed answers and a body echo, and the
 * WebSocket handler with an echoing listener. Callers keep their handlers alive until the serving
 * function returns, because it gets plain pointers.
 */
#include "Commands.h"
#include "WebSocketEcho.h"

#include "net/discovery/InProcessDnsSd.h"
#include "net/http/IRequest.h"
#include "net/http/IRequestHandler.h"
#include "net/http/IResponse.h"
#include "net/http/MultiThreadedServer.h"
#include "net/streams/NStream.h"
#include "net/websocket/HIXIE_76.h"
#include "net/websocket/HYBI_17.h"
#include "net/websocket/RequestHandlerImpl.h"
#include "objects/IMessage2.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace NetDemo {

namespace {

constexpr std::string_view kHello = "hello\n";

// Opens a WebSocket to /ws on the same server, sends a greeting and then, for every size in the
// query's "sizes" list, a text of that many UTF-8 bytes (characters of one to four bytes), each after
// the echo of the one before, and shows in the page what came back.
constexpr std::string_view kWebSocketPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>WebSocket echo</title></head>
<body><p id="result">waiting</p><ul id="sizes"></ul><p id="closed"></p>
<script>
function textOfBytes(size) {
  const characters = ["a", "\u00e9", "\u20ac", "\u{1F3B5}"];
  let text = "";
  for (let i = 0, bytes = 0; bytes < size; ++i) {
    const width = i % 4 + 1;
    const fits = bytes + width <= size;
    text += fits ? characters[i % 4] : "a";
    bytes += fits ? width : 1;
  }
  return text;
}
const sizes = (new URLSearchParams(location.search).get("sizes") || "").split(",").filter((s) => s).map(Number);
const messages = ["h\u00e9llo \u20ac \u{1F3B5}", ...sizes.map(textOfBytes)];
const result = document.getElementById("result");
const protocols = (new URLSearchParams(location.search).get("protocols") || "").split(",").filter((s) => s);
const socket = protocols.length ? new WebSocket("ws://" + location.host + "/ws", protocols) : new WebSocket("ws://" + location.host + "/ws");
let next = 0;
socket.onopen = () => socket.send(messages[0]);
socket.onmessage = (event) => {
  const same = event.data === messages[next];
  if (next > 0) {
    const item = document.createElement("li");
    item.textContent = sizes[next - 1] + (same ? " identical" : " differs");
    document.getElementById("sizes").appendChild(item);
  }
  if (same && ++next < messages.length) {
    socket.send(messages[next]);
    return;
  }
  result.textContent = (same ? "echo ok" : "echo wrong") + (socket.protocol ? " protocol " + socket.protocol : "");
  socket.close(1000);
};
socket.onerror = () => { result.textContent = "echo failed"; };
socket.onclose = (event) => { document.getElementById("closed").textContent = "closed " + event.code; };
</script></body></html>
)";

// GET /hello answers a short text; POST /echo sends the body back as it arrives.
class DemoHandler : public FObject, public HTTP::IRequestHandler {
    DECLARE_FOBJECT_CLASS(DemoHandler, FObject, "DemoHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<HTTP::IRequestHandler>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }

    std::int32_t handleRequest(
        HTTP::IRequest& request, HTTP::IResponse& response, bool&, HTTP::MultiThreadedServer*) override
    {
        const std::string_view method = request.getMethod();
        const std::string_view target = request.getPath();
        // Without a question mark find() gives npos and substr() keeps the whole target.
        // "/ws.html?sizes=10" becomes "/ws.html", so the comparisons below work with or without a
        // query.
        const std::string_view path = target.substr(0, target.find('?')); // the page reads its own query
        if (method == "GET" && path == "/hello")
            return answer(response, kHello);
        if (method == "GET" && path == "/ws.html")
            return answer(response, kWebSocketPage, "text/html; charset=utf-8");
        if (method == "POST" && path == "/echo")
            return echo(request, response);
        // Method and path must both match, so "POST /hello" ends here too and is reported as not
        // handled rather than answered with an error.
        return kNotMine;
    }

private:
    // Sends the head of a 200 answer. The length is announced before any body byte is written, so
    // the caller must then write exactly that many bytes to the response stream.
    static bool startAnswer(HTTP::IResponse& response, std::uint64_t length, const char* type = "text/plain")
    {
        response.setVersion("HTTP/1.1");
        response.setStatus(200);
        response.setReason("OK");
        response.getHeader().setContentLength(length);
        static_cast<void>(response.getHeader().setField("Content-Type", type)); // a fixed, valid field
        return response.send() == 0;
    }

    // Sends a body that is already complete in memory. The announced length is its size in bytes,
    // 6 for the hello text, and a short write counts as a failure.
    static std::int32_t answer(HTTP::IResponse& response, std::string_view body, const char* type = "text/plain")
    {
        if (!startAnswer(response, body.size(), type))
            return 4;
        const auto size = static_cast<std::int32_t>(body.size());
        return response.getStream()->writeRaw(body.data(), size) == size ? kHandled : 4;
    }

    static std::int32_t echo(HTTP::IRequest& request, HTTP::IResponse& response)
    {
        std::uint64_t left = 0;
        // A request without a usable Content-Length is treated as having no body: it gets a 200
        // answer of length 0 and the loop below does not run.
        if (request.getHeader().getContentLength(left) != 0)
            left = 0;
        // The head goes out before the body has been read, so a failure further down can no longer
        // change the status. It can only be reported to the server through the return value.
        if (!startAnswer(response, left))
            return 4;
        std::array<char, 65536> chunk {};
        while (left > 0) {
            // Bodies of any length pass through one fixed buffer. With 150000 bytes the rounds
            // take 65536, 65536 and 18928. The minimum is formed in 64 bits, so a very large
            // length is not cut off before the comparison, and the result fits the 32-bit count.
            const auto count = static_cast<std::int32_t>(std::min<std::uint64_t>(left, chunk.size()));
            // The read is tested first, so a chunk that did not arrive in full is not written
            // back.
            if (request.getStream()->readRaw(chunk.data(), count) != count
                || response.getStream()->writeRaw(chunk.data(), count) != count)
                return 4;
            left -= static_cast<std::uint64_t>(count);
        }
        return kHandled;
    }
};

// Prints the server's messages and remembers whether it is up or failed.
class ServerOwner : public CmObject {
    DECLARE_CMOBJECT_CLASS(ServerOwner, CmObject, "ServerOwner")

    bool handleMessage(IMessage2& message) override
    {
        if (message.isMessageID(HTTP::MultiThreadedServer::kMsgServerUp)) {
            std::int64_t port = 0;
            // The port in use can differ from the requested one, because the server is given a
            // range. That is why it is printed from the message.
            static_cast<void>(message.getInt("Port", port));
            std::printf("listening on port %lld\n", static_cast<long long>(port));
            std::fflush(stdout);
            up = true;
        } else if (message.isMessageID(HTTP::MultiThreadedServer::kMsgServerFailed)) {
            failed = true;
        }
        return true;
    }
    bool up = false;
    // Checked by the serving loop before each pass. Once set, it ends the loop and turns the exit
    // status into 1.
    bool failed = false;
};
const MetaClass ServerOwner::kMetaClass("ServerOwner", nullptr, nullptr, &CmObject::kMetaClass);

// Watches standard input for a line (stop) and, with a time limit, the clock; without one the end
// of standard input stops too.
class StopCondition {
public:
    // Zero seconds means no time limit. The deadline is computed all the same, but is not looked
    // at then.
    explicit StopCondition(int seconds)
        : m_limited(seconds > 0)
        , m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(seconds))
    { }
    // Meant to be called repeatedly: each call waits at most about 10 ms for input and takes at
    // most one byte, which also sets the pace of the caller's loop.
    bool reached()
    {
        if (m_limited && std::chrono::steady_clock::now() >= m_deadline)
            return true;
        // poll() ignores an entry with a negative descriptor and just waits out its time. After
        // the end of input this keeps the pause, whereas a closed descriptor would report ready at
        // once and make the caller spin.
        pollfd input { m_inputOpen ? STDIN_FILENO : -1, POLLIN, 0 };
        if (::poll(&input, 1, 10) <= 0)
            return false;
        char byte = 0;
        // Other characters are consumed without effect, so "ab" and Enter needs three calls before
        // the last one returns true.
        if (::read(STDIN_FILENO, &byte, 1) == 1)
            return byte == '\n';
        // Reached at the end of input or on a read error. With a time limit the clock alone
        // decides from now on, so a run with its input redirected from an empty file still lasts
        // its full time.
        m_inputOpen = false;
        return !m_limited;
    }

private:
    bool m_limited;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_inputOpen = true;
};

} // namespace

int serveHttp(unsigned short firstPort, int threads, int seconds, const std::vector<HTTP::IRequestHandler*>& handlers)
{
    StopCondition stop(seconds);
    // The service is published inside this process only: nothing is announced on the network.
    Net::InProcessDnsSd dnsSd;
    // Installed before the server is created and removed after the block below has released its
    // references, so the backend on this stack frame is in place for the whole life of the run.
    Net::DnsSdBackend::install(&dnsSd);
    int status = 0;
    {
        auto owner = makeObject<ServerOwner>();
        // The sum is formed as int and capped before narrowing, so it cannot wrap: 8080 gives the
        // range 8080 to 8090, and 65530 gives 65530 to 65535.
        const auto last = static_cast<std::uint16_t>(std::min(firstPort + 10, 65535));
        auto server = makeObject<HTTP::MultiThreadedServer>("netdemo", "qadrot", firstPort, last, threads, owner.get());
        for (HTTP::IRequestHandler* handler : handlers)
            server->addRequestHandler(handler);
        if (server->start(1024) != 0) {
            std::fprintf(stderr, "netdemo: the server cannot start\n");
            status = 1;
        }
        // The order of the tests matters: after a failed start or a failure message the loop ends
        // without waiting for input.
        while (status == 0 && !owner->failed && !stop.reached()) // reached() waits up to 10 ms
            Services::runMainThreadPass();
        if (owner->failed) {
            std::fprintf(stderr, "netdemo: no free port from %u\n", firstPort);
            status = 1;
        }
        static_cast<void>(server->stop()); // 0
        // Cancels what is pending for the owner while it still exists, and after stop(), so that
        // messages sent during the stop are covered too.
        globalMessenger()->cancel(owner.get());
        std::printf("stopped\n");
    }
    Net::DnsSdBackend::install(nullptr);
    return status;
}

int httpServe(const Arguments& arguments)
{
    unsigned short port = 0;
    int threads = 8;
    int seconds = 0;
    // The thread count is checked even when it is left out, where the default of 8 passes. An
    // explicit 0 is refused, while 0 seconds is accepted and means no limit.
    if (arguments.empty() || !parsePort(arguments[0], port)
        || (arguments.size() > 1 && !parseCount(arguments[1], threads)) || threads < 1
        || (arguments.size() > 2 && !parseCount(arguments[2], seconds)))
        return -1;
    auto handler = makeObject<DemoHandler>();
    // WebSocket clients of "/ws" get their messages echoed; the page /ws.html tries it from a browser.
    const auto webSockets = HTTP::WebSocket::RequestHandlerImpl::instance();
    webSockets->addProtocolHandler(makeObject<HTTP::WebSocket::HYBI_17>().get());
    webSockets->addProtocolHandler(makeObject<HTTP::WebSocket::HIXIE_76>().get());
    auto echo = makeObject<WebSocketEcho>();
    // The handler comes from instance() and is not owned here, so what is added for this run has
    // to be taken off again. The local reference keeps the listener alive until removeListener().
    webSockets->addListener(echo.get());
    const int status = serveHttp(port, threads, seconds, { webSockets.get(), handler.get() });
    // The server has stopped by now. Remaining clients are closed while the listener is still
    // attached, and only then is it removed.
    webSockets->closeAllClients();
    webSockets->removeListener(echo.get());
    return status;
}

} // namespace NetDemo
