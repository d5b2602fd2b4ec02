/*
 * Sends one message to a receiver at a URL, or listens for messages and presence for some seconds.
 * Sending builds the message from KEY=VALUE arguments, opens the URL's stream, writes the delivery
 * and closes. Listening attaches one printer in two places, to the messenger for presence and to
 * the global messenger under a receiver name, and then runs main thread passes until the time is
 * up. Both attachments are undone before the printer is released.
 */
#include "Commands.h"

#include "net/messenger/NMessenger.h"
#include "net/messenger/detail/DeliveryFormat.h"
#include "net/urls/FUrl.h"
#include "net/urls/FUrlHandler.h"
#include "objects/CmString.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace NetDemo {

namespace {

constexpr const char* kDemoReceiver = "netdemo";
// Between two passes of the main thread: quick enough for a demo, without spinning.
constexpr std::chrono::milliseconds kMainThreadPace(10);

// Reads a text attribute that may be stored as a string object or as a plain string. The object is
// tried first, and a missing value gives an empty string, so callers can print the result without
// a null check.
std::string textOf(IMessage2& message, const char* name)
{
    auto* posted = dynamic_cast<FMessage*>(&message);
    if (const auto* object = posted ? dynamic_cast<const CmString*>(posted->getObject(name)) : nullptr) {
        // The bytes belong to this local copy. They are turned into the returned std::string
        // before the copy is destroyed.
        String text(*object);
        const char* bytes = text.text8();
        return bytes ? bytes : "";
    }
    const char* text = message.getString(name);
    return text ? text : "";
}

// Prints every message it gets: presence messages as the group's member, others as the
// receiver "netdemo".
class MessagePrinter : public CmObject {
public:
    [[nodiscard]] bool handleMessage(IMessage2& message) override
    {
        std::int64_t port = 0;
        static_cast<void>(message.getInt("kMsgRemotePort", port)); // absent: 0
        // A message without address and port gives ":0" here.
        const std::string from = textOf(message, "kMsgRemoteIPAddr") + ":" + std::to_string(port);
        if (message.isMessageID("kNetAvailableMessage"))
            std::printf("available %s %s at %s\n", textOf(message, "kNetProgramName").c_str(),
                textOf(message, "kNetProgramVersion").c_str(), from.c_str());
        else if (message.isMessageID("kNetByeByeMessage"))
            std::printf("bye from %s\n", from.c_str());
        else
            std::printf("message %s from %s\n", message.getMessageID(), from.c_str());
        std::fflush(stdout);
        return true;
    }
};

// "--name value" options after the first arguments; false on an unknown option or bad value.
bool parseEndpoints(const Arguments& arguments, std::size_t first, NMessenger::Endpoints& endpoints)
{
    // Options are read in pairs, so a name without a value fails. Endpoints set by earlier pairs
    // stay changed when a later pair is refused, so the caller must not use them after false.
    for (std::size_t index = first; index < arguments.size(); index += 2) {
        if (index + 1 >= arguments.size())
            return false;
        const std::string& option = arguments[index];
        const std::string& value = arguments[index + 1];
        in_addr address {};
        // A known option with a bad value does not continue. It falls through the other tests to
        // the same false as an unknown option.
        if (option == "--message-port" && parsePort(value, endpoints.messagePort))
            continue;
        if (option == "--presence-port" && parsePort(value, endpoints.presencePort))
            continue;
        if (option == "--presence-to" && ::inet_pton(AF_INET, value.c_str(), &address) == 1) {
            endpoints.presenceDestinationHostOrder = ntohl(address.s_addr);
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

int messengerSend(const Arguments& arguments)
{
    if (arguments.size() < 3)
        return -1;
    FUrl url(arguments[0]);
    auto message = makeObject<FMessage>(arguments[2].c_str());
    for (std::size_t index = 3; index < arguments.size(); ++index) {
        const std::size_t equals = arguments[index].find('=');
        if (equals == std::string::npos)
            return -1;
        // Only the first equals sign separates, so "text=a=b" sets "text" to "a=b". All attributes
        // are parsed before the connection is opened, so wrong usage sends nothing.
        message->setString(arguments[index].substr(0, equals).c_str(), arguments[index].substr(equals + 1).c_str());
    }
    // The handler lookup runs only for the right protocol, and its success is what allows
    // getHandler() to be dereferenced below.
    if (url.getProtocol() != "duomp" || !url.findHandler()) {
        std::fprintf(stderr, "netdemo: not a duomp URL: %s\n", arguments[0].c_str());
        return 1;
    }
    FUrlHandler& handler = *url.getHandler();
    if (!handler.openStream()) {
        std::fprintf(stderr, "netdemo: cannot reach %s\n", url.toText().c_str());
        return 1;
    }
    const bool written = Net::detail::writeDelivery(*handler.getStream(), arguments[1], *message);
    // The stream is closed even after a failed write. Both results count, so "sent" is printed
    // only when writing and closing succeeded.
    const bool closed = handler.closeStream();
    if (!written || !closed) {
        std::fprintf(stderr, "netdemo: the peer took only part of the message\n");
        return 1;
    }
    std::printf("sent %s to %s at %s\n", arguments[2].c_str(), arguments[1].c_str(), url.toText().c_str());
    return 0;
}

int messengerListen(const Arguments& arguments)
{
    int seconds = 0;
    NMessenger::Endpoints endpoints;
    if (arguments.empty() || !parseCount(arguments[0], seconds) || !parseEndpoints(arguments, 1, endpoints))
        return -1;
    auto printer = makeObject<MessagePrinter>();
    int status = 0;
    {
        auto messenger = makeObject<NMessenger>(endpoints);
        static_cast<void>(messenger->addListener(printer.get())); // the group was made with the messenger
        // The receiver is added before the messenger starts, so a message that arrives at once
        // already finds it. If adding fails, start() is not called.
        if (!globalMessenger()->addReceiver(kDemoReceiver, printer.get()) || !messenger->start(false)) {
            std::fprintf(stderr, "netdemo: cannot listen for messages on port %u\n", endpoints.messagePort);
            status = 1;
        } else {
            std::printf("listening on port %d\n", messenger->getStatus());
            std::fflush(stdout);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            // Zero seconds ends the loop before its first pass, unlike in serveHttp(), where 0
            // means no limit.
            while (std::chrono::steady_clock::now() < deadline) {
                Services::runMainThreadPass();
                std::this_thread::sleep_for(kMainThreadPace);
            }
            // The peers are read before stop(), while the messenger is still running.
            for (const std::string& peer : messenger->getPeers())
                std::printf("peer %s\n", peer.c_str());
        }
        // Also runs after a failed start, so both outcomes share one way of cleaning up.
        messenger->stop();
        static_cast<void>(messenger->removeListener(printer.get())); // joined above
    }
    static_cast<void>(globalMessenger()->removeReceiver(kDemoReceiver)); // absent when adding failed
    // The name is removed first, so that no new message can be addressed to it, and then what is
    // already pending for the printer is cancelled.
    globalMessenger()->cancel(printer.get());
    return status;
}

} // namespace NetDemo
