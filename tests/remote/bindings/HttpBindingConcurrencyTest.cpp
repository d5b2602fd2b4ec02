/*
 * Runs a real HTTP binding inside the test process and drives it from both ends. For the server
 * side, raw socket requests carrying hand-built call records go in, and status, headers and
 * connection state are checked. For the client side, proxies call scripted peers whose replies may
 * be good, cut short, empty or never sent. The fixture builds node manager, isolated servers and
 * binding in a fixed order and takes them down in reverse, with the test thread acting as main
 * thread. Server start-up and DNS-SD results arrive only while that thread runs its passes, so
 * waits for them must pump rather than sleep.
 */
#include "remote/bindings/HttpBinding.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FBinArchive.h"
#include "core/streaming/FStreamer.h"
#include "files/streams/FMemoryStream.h"
#include "net/discovery/INetworkFindServiceManager.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "objects/CmLinkedList.h"
#include "objects/CmVariant.h"
#include "platform/MainRunLoop.h"
#include "remote/binary/BinaryCallRecord.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
#include "tests/files/StreamTestSupport.h"
#include "tests/net/support/IsolatedServers.h"
#include "tests/net/support/RawClient.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::RawClient;
using Remote::BinaryCallRecord;
using Remote::DispatchMessage;
using Remote::HttpBinding;
using Remote::NodeManager;
using Remote::Reference;
using namespace std::chrono_literals;

namespace {

// A class the class registry can make but a call must not carry: counts what is made of it.
class CallProbe : public CmObject {
    // The kMetaClass definition below passes a create function along with the class name, so a
    // record that names this class could be turned into an object. That is what gives the count
    // its meaning: a server that refuses the class leaves s_made unchanged.
    DECLARE_CMOBJECT_CLASS(CallProbe, CmObject, "HttpCallProbe")

    CallProbe() { ++s_made; }
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override
    {
        // One attribute is enough for the probe to be written into a record; its value is never
        // read back.
        attributes.setInt("probe", 1, 0);
        return true;
    }
    [[nodiscard]] bool restoreAttributes(IAttributeSet& /*attributes*/) override { return true; }
    [[nodiscard]] IPtr<CmObject> clone() const override { return makeObject<CallProbe>(); }

    // Atomic because server threads may construct probes while the test thread reads the count.
    // Clones count too, since clone() goes through the same constructor.
    static inline std::atomic<int> s_made { 0 };
};
const MetaClass CallProbe::kMetaClass("HttpCallProbe", &createCmObject<CallProbe>, nullptr, &CmObject::kMetaClass);

std::string textOf(const FUID& id)
{
    // Room for 32 characters of text and the terminating null.
    char text[33] = {};
    id.toString(text);
    return text;
}

// A peer's service as DNS-SD reports it.
IPtr<NNetworkServiceDescription> peerService(const char* name, const std::string& uid, std::uint16_t port,
    const char* version = HttpBinding::kProtocolVersion, const char* host = "127.0.0.1")
{
    auto service = makeObject<NNetworkServiceDescription>(name, HttpBinding::kServiceType, "tcp", "local.");
    static_cast<void>(service->setHost(host));
    static_cast<void>(service->setPort(port));
    // A null version leaves the record out altogether, which is how the discovery test announces a
    // peer without one.
    if (version)
        static_cast<void>(service->setTextRecord(HttpBinding::kProtocolVersionKey, version));
    static_cast<void>(service->setTextRecord(HttpBinding::kUniqueIDKey, uid.c_str()));
    return service;
}

IPtr<DispatchMessage> factoryCall(std::int32_t dispatchID, std::int32_t flags)
{
    // The interface is fixed to the remote factory, so the dispatch ID alone selects the method: 0
    // asks for the classes, 2 releases an instance. Flags of 0 make a one-way call.
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(Remote::IRemoteFactory::iid);
    message->setDispatchID(dispatchID);
    message->setFlags(flags);
    return message;
}

std::string callRecord(const FUID& sender, const Reference& target, DispatchMessage& message)
{
    // The sender is whatever the caller claims, not necessarily a node that exists. The refusal
    // tests depend on this to forge records.
    FMemoryStream stream;
    EXPECT_TRUE(BinaryCallRecord::writeCall(stream, sender, target, message));
    return TestSupport::contentOf(stream);
}

// The default target has no leading slash, because that is the form the binding accepts;
// "/RemoteCall" is one of the cases expected to give 400.
std::string post(const std::string& body, const char* target = "RemoteCall", const char* method = "POST")
{
    return std::string(method) + " " + target
        + " HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The value of a header field in a response head; empty when absent.
std::string fieldOf(const std::string& head, const std::string& name)
{
    std::string lower = head;
    // The line break in front ties the match to the start of a header line, so the name cannot
    // match inside another field's value or in the status line.
    std::string key = "\r\n" + name + ":";
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Head and key are both lowered, since header names are case-insensitive. The value is cut
    // from the untouched head, so its case survives.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.find(key);
    if (at == std::string::npos)
        return {};
    std::size_t start = at + key.size();
    while (start < head.size() && head[start] == ' ')
        ++start;
    return head.substr(start, head.find("\r\n", start) - start);
}

std::uint64_t contentLengthOf(const std::string& head)
{
    // An absent field counts as 0, so callers then read no body. A value that does not start with
    // a number would make stoull throw.
    const std::string value = fieldOf(head, "Content-Length");
    return value.empty() ? 0 : std::stoull(value);
}

// A peer that answers each request on its connections as the script says, reading the request
// whole first. Bounded: it stops when destroyed.
class ScriptedPeer {
public:
    // What happens once the answer is sent: Keep reads the next request on the same connection,
    // Close ends it at once, and Hang leaves it open but answers nothing more until the other side
    // closes or the peer is stopped.
    enum class After { Keep, Close, Hang };
    struct Answer {
        std::string bytes;
        After after = After::Keep;
    };
    using Script = std::function<Answer(int requestIndex)>;

    // Binds to port 0 on loopback so the system picks a free port, then reads that port back. The
    // port stays 0 if any of the socket steps fails. The thread starts last, when the members it
    // uses are ready.
    explicit ScriptedPeer(Script script)
        : m_script(std::move(script))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_listener, 8) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedPeer()
    {
        // The flag must be set before the join, as it is what ends the serving loops. They look at
        // it after each poll of 20 ms, so the join is short unless the script itself blocks. The
        // listener is closed only once no thread uses it.
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    [[nodiscard]] std::uint16_t port() const { return m_port; }
    [[nodiscard]] int connections() const { return m_connections.load(); }
    [[nodiscard]] int requests() const { return m_requests.load(); }

private:
    // Waits for input on the descriptor while not stopped; false when stopped.
    bool waitFor(int descriptor)
    {
        while (!m_stop) {
            pollfd p { descriptor, POLLIN, 0 };
            // A hang-up or socket error also makes poll return a positive count. The caller's recv
            // or accept then reports the end, so a closed connection is noticed here as well. The
            // short wait bounds how long a stop goes unseen.
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }
    void serve()
    {
        // Connections are served strictly one after another on this thread. A second one is
        // accepted and counted only after the first has ended, so a client that opens a new
        // connection while holding the old one would get no answer.
        while (waitFor(m_listener)) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++m_connections;
            serveConnection(connection);
            ::close(connection);
        }
    }
    void serveConnection(int connection)
    {
        // Lives across requests: bytes received beyond the current request stay here and begin the
        // next one.
        std::string input;
        for (;;) {
            std::size_t headEnd;
            while ((headEnd = input.find("\r\n\r\n")) == std::string::npos) {
                char buffer[4096];
                if (!waitFor(connection))
                    return;
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                input.append(buffer, static_cast<std::size_t>(n));
            }
            // The two extra bytes keep the line break of the last header line, which fieldOf needs
            // to find the end of a value. With "A: 1" as the whole head, headEnd is 4 and the text
            // passed on is "A: 1" plus its line break, 6 bytes.
            const std::size_t bodyLength = contentLengthOf(input.substr(0, headEnd + 2));
            // headEnd + 4 is the size of the head with its blank line. Part of the body may
            // already have come with the head, so the loop reads only what is still lacking.
            while (input.size() < headEnd + 4 + bodyLength) {
                char buffer[4096];
                if (!waitFor(connection))
                    return;
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                input.append(buffer, static_cast<std::size_t>(n));
            }
            input.erase(0, headEnd + 4 + bodyLength);
            // The index starts at 0 and runs on across connections, so a script can treat the very
            // first request apart even after a reconnect. The count rises before the answer goes
            // out, so a client holding its answer sees its request counted. The script runs on
            // this thread.
            const Answer answer = m_script(m_requests++);
            // Empty bytes mean that nothing at all is sent, not an empty HTTP response.
            // MSG_NOSIGNAL turns a send to a closed connection into an error return instead of a
            // SIGPIPE that would end the test process.
            if (!answer.bytes.empty()
                && ::send(connection, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL)
                    != static_cast<ssize_t>(answer.bytes.size()))
                return;
            if (answer.after == After::Close)
                return;
            if (answer.after == After::Hang) {
                // Input is read and dropped so that recv can report when the client gives up.
                // Returning then frees the thread to accept the client's next connection.
                while (!m_stop && waitFor(connection)) {
                    char buffer[256];
                    if (::recv(connection, buffer, sizeof buffer, 0) <= 0)
                        return;
                }
                return;
            }
        }
    }

    Script m_script;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_connections { 0 };
    std::atomic<int> m_requests { 0 };
    // Started in the constructor's body and joined in the destructor's, so it runs only while the
    // other members exist.
    std::thread m_thread;
};

// A reply record whose return value is the number.
std::string replyRecord(std::int64_t number)
{
    DispatchMessage message;
    message.setReturnValue(makeObject<CmVariant>(number).take(), true);
    FMemoryStream stream;
    EXPECT_TRUE(BinaryCallRecord::writeReply(stream, message));
    return TestSupport::contentOf(stream);
}

std::string okResponse(const std::string& body, const char* version = "HTTP/1.1", const char* extra = "")
{
    // The extra text must bring its own line break, as "Connection: close\r\n" does, because the
    // blank line that ends the head follows it directly.
    return std::string(version) + " 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n" + extra + "\r\n" + body;
}

// Runs the main thread's work (queued messages, DNS-SD polls) until the condition holds or the
// bound passed; the condition's last answer.
bool runMainThreadUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before each pass, so one that already holds runs no main-thread work
    // at all. It is evaluated once more for the return value, so it must be harmless to repeat.
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        Platform::MainRunLoop::instance().runFor(std::chrono::milliseconds(10));
    }
    return condition();
}

// Counts how often either time-out question is asked and answers with the abandon flag. A test
// sets that flag between calls, while no call is in progress.
class CountingTimeOut : public FObject, public Remote::IRemoteCallTimeOutCallback {
public:
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<Remote::IRemoteCallTimeOutCallback>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    // Both reference-count overrides forward to FObject, so the object has a single count.
    std::uint32_t addRef() override { return FObject::addRef(); }
    std::uint32_t release() override { return FObject::release(); }
    bool onTimeOutInCallingThread(const std::atomic<bool>* /*finished*/) override
    {
        ++asked;
        return abandon;
    }
    bool onTimeOut(const std::atomic<bool>* /*finished*/) override
    {
        ++asked;
        return abandon;
    }
    std::atomic<int> asked { 0 };
    bool abandon = false;
};

// Turns down every call and counts the questions. Tests keep it on the stack, so the hook has to
// be taken off the manager before the filter goes out of scope.
class RefusingFilter : public Remote::ISendReceiveHook {
public:
    bool acceptCall(Remote::Object* /*target*/, DispatchMessage& /*message*/, const FUID& /*sender*/) override
    {
        ++asked;
        return false;
    }
    std::atomic<int> asked { 0 };
};

// One node of this process with the HTTP binding, published through an in-process DNS-SD, and the
// test's thread as its main thread.
class RemoteHttpBindingConcurrency : public testing::Test {
protected:
    void SetUp() override
    {
        // Clears away a manager left by an earlier test. The settings, the main thread and the
        // isolated servers all come before instance() below, so that the binding comes up with
        // them in place.
        NodeManager::terminate();
        NodeManager::setBindingClassName(nullptr);
        NodeManager::setTimeOutFilePath("/nonexistent/rot_timeout.txt");
        Remote::DefaultMainThreadDetector::setMainThread();
        m_isolated = std::make_unique<NetTestSupport::IsolatedServers>();
        // A numeric loopback name, which matches the address the raw clients and announced peers
        // use by default.
        m_isolated->dnsSd().setHostName("127.0.0.1");
        Remote::LocalNode::instance()->setName("Test Node");
        m_manager = NodeManager::instance();
        ASSERT_NE(m_manager, nullptr);
        // The cast gives null if the configured binding is of another class, and the assertion
        // then stops the test before the pointer is used.
        m_binding = IPtr<HttpBinding>(castObject<HttpBinding>(m_manager->getBinding().get()));
        ASSERT_TRUE(m_binding);
        // Up, and its message delivered (the binding browses from then on).
        ASSERT_TRUE(runMainThreadUntil([&] { return serverPort() != 0; })) << "the server is up";
        // The port can become non-zero while the message about it is still queued, because the
        // wait tests its condition before running a pass. This extra pass delivers that message.
        Services::runMainThreadPass();
        ASSERT_NE(Remote::LocalNode::instance()->getRemoteFactory(), nullptr);
        m_localID = Remote::LocalNode::instance()->getNodeID();
    }
    void TearDown() override
    {
        // The fixture lets go of its binding before the manager is terminated. The pass that
        // follows runs messages still queued, and only then do the isolated servers go, since the
        // binding was built on top of them.
        m_binding = nullptr;
        NodeManager::terminate();
        Services::runMainThreadPass();
        m_isolated.reset();
        NodeManager::setTimeOutFilePath(nullptr);
        Remote::DefaultMainThreadDetector::clearMainThread();
    }

    [[nodiscard]] std::uint16_t serverPort() const
    {
        // Port 0 stands for "not up yet", whether the binding or its server is missing; SetUp
        // waits for it to change.
        IPtr<HTTP::MultiThreadedServer> server = m_binding ? m_binding->getServer() : nullptr;
        return server ? server->getDescription().getPort() : 0;
    }

    // A peer announced at the address; its node.
    IPtr<Remote::Node> connectPeer(const FUID& id, std::uint16_t port = 1, const char* host = "127.0.0.1")
    {
        // Calls the discovery callback directly, so the node exists on return with no main-thread
        // pass needed. Nothing connects to the port at this point, so the default port 1 will do
        // for peers that only send calls. The result is null if the binding rejected the service.
        m_binding->serviceFound(peerService("Peer", textOf(id), port, HttpBinding::kProtocolVersion, host).get());
        return m_manager->findNode(id);
    }

    [[nodiscard]] Reference factoryReference() const
    {
        return Reference(m_localID, CmUID(Remote::RemoteFactory::kObjectID), Remote::RemoteFactory::kName, nullptr);
    }

    // Sends the bytes on a new connection: the response head, and the body it announces.
    std::string exchange(const std::string& bytes, std::string* body = nullptr, bool* closed = nullptr)
    {
        RawClient client(serverPort());
        EXPECT_TRUE(client.isConnected());
        EXPECT_TRUE(client.send(bytes));
        const std::string head = client.receiveHead();
        // The body is read by the announced length and not until the connection closes, because a
        // kept connection would never end the read.
        const std::string content = client.receive(contentLengthOf(head));
        if (body)
            *body = content;
        // Asked only on demand: on a connection that stays open this waits the whole two seconds.
        if (closed)
            *closed = client.closedWithin(2s);
        return head;
    }

    std::unique_ptr<NetTestSupport::IsolatedServers> m_isolated;
    NodeManager* m_manager = nullptr;
    IPtr<HttpBinding> m_binding;
    CmUID m_localID;
};

} // namespace

// The sender must be a known peer, so it is announced first. The reply is decoded as a client
// would do it, into a copy of the call.
TEST_F(RemoteHttpBindingConcurrency, HandBuiltCallIsAnsweredWithTheReplyRecord)
{
    const CmUID peer = RemoteTest::newNodeID();
    ASSERT_TRUE(connectPeer(peer));
    IPtr<DispatchMessage> call = factoryCall(0, DispatchMessage::kReplyWanted); // getClasses
    std::string body;
    bool closed = true;
    const std::string head = exchange(post(callRecord(peer, factoryReference(), *call)), &body, &closed);
    // rfind with position 0 can match only at the very start, so it serves as a "starts with"
    // test.
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_EQ(fieldOf(head, "Content-Type"), "text/xml");
    ASSERT_EQ(contentLengthOf(head), body.size());
    ASSERT_GT(body.size(), 4u);
    EXPECT_FALSE(closed) << "kept alive";

    FMemoryStream reply;
    TestSupport::fillStream(reply, body);
    DispatchMessage answered(*call);
    ASSERT_EQ(BinaryCallRecord::readReply(reply, m_localID, answered), Remote::kDispatchOk);
    EXPECT_NE(answered.getReturnValue().getObject(), nullptr) << "the list of classes";
}

// Both rounds use one client, so the second can be answered only if the server kept the connection
// after the empty reply.
TEST_F(RemoteHttpBindingConcurrency, OneWayCallIsAnsweredWithAnEmptyBodyOnAKeptConnection)
{
    const CmUID peer = RemoteTest::newNodeID();
    ASSERT_TRUE(connectPeer(peer));
    IPtr<DispatchMessage> call = factoryCall(0, 0);
    const std::string request = post(callRecord(peer, factoryReference(), *call));
    RawClient client(serverPort());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(client.send(request));
        const std::string head = client.receiveHead();
        EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
        EXPECT_EQ(fieldOf(head, "Content-Length"), "0");
        EXPECT_EQ(fieldOf(head, "Content-Type"), "");
    }
}

// These requests fail at the HTTP level, before any record is read, hence 400 where a bad record
// gives 500. The record is valid in the cases that carry one, so only the request around it can be
// the cause.
TEST_F(RemoteHttpBindingConcurrency, RequestsNotForTheBindingAre400AndClosed)
{
    const CmUID peer = RemoteTest::newNodeID();
    ASSERT_TRUE(connectPeer(peer));
    IPtr<DispatchMessage> call = factoryCall(0, DispatchMessage::kReplyWanted);
    const std::string record = callRecord(peer, factoryReference(), *call);
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        { "GET", post(record, "RemoteCall", "GET") },
        { "leading slash", post(record, "/RemoteCall") },
        { "lower-case method", post(record, "RemoteCall", "post") },
        { "no Content-Length", "POST RemoteCall HTTP/1.1\r\nContent-Type: text/xml\r\n\r\n" + record },
        { "Content-Length 0", "POST RemoteCall HTTP/1.1\r\nContent-Length: 0\r\n\r\n" },
        { "Content-Length 2^40", "POST RemoteCall HTTP/1.1\r\nContent-Length: 1099511627776\r\n\r\n" + record },
    };
    // The 2^40 case is refused on its announced length alone. Only the short record follows, so a
    // server that waited for the rest would not answer in time.
    for (const auto& entry : cases) {
        bool closed = false;
        const std::string head = exchange(entry.request, nullptr, &closed);
        EXPECT_EQ(head.rfind("HTTP/1.1 400 ", 0), 0u) << entry.what << ": " << head;
        EXPECT_EQ(fieldOf(head, "Content-Length"), "0") << entry.what;
        EXPECT_TRUE(closed) << entry.what;
    }
}

// Each record arrives in a well-formed request, so the refusal comes from reading or dispatching
// the call. Besides the status, the test checks that refused input leaves no objects behind: no
// probe and no proxy.
TEST_F(RemoteHttpBindingConcurrency, RefusedCallsAre500AndMakeNothing)
{
    const CmUID peer = RemoteTest::newNodeID();
    ASSERT_TRUE(connectPeer(peer));
    const CmUID stranger = RemoteTest::newNodeID();
    const CmUID elsewhere = RemoteTest::newNodeID();
    const Reference strangersObject(stranger, CmUID(1, 2, 3, 4), "thing", nullptr);
    const Reference elsewhereObject(elsewhere, CmUID(5, 6, 7, 8), "thing", nullptr);

    // A call whose one argument is a reference to an object of the given node.
    auto withReference = [&](const FUID& sender, const Reference& argument) {
        IPtr<DispatchMessage> call = factoryCall(2, 0); // releaseInstance
        auto object = makeObject<Remote::Object>("argument");
        // Overwrites the new object's own reference, so the record describes an object that
        // belongs to another node.
        object->getReference() = argument;
        call->addArgument(
            makeObject<CmVariant>(static_cast<FUnknown*>(static_cast<CmObject*>(object.get()))).take(), false);
        return callRecord(sender, factoryReference(), *call);
    };
    // The record with its "Message" left out.
    auto withoutMessage = [&] {
        // Built by hand with sender, target and an empty argument list, so that the missing
        // message is the only thing wrong with it.
        auto set = makeObject<FAttributes>();
        EXPECT_TRUE(set->storeObject("Sender", CmUID(peer)));
        EXPECT_TRUE(set->storeObject("Reference", factoryReference()));
        CmLinkedList none;
        none.setOwnership(Ownership::Adopt);
        EXPECT_TRUE(set->storeObject("Arguments", none));
        FMemoryStream stream;
        // The byte order must be set before the first integer is written, or the leading magic
        // could come out in the wrong order and the record be refused for that instead.
        stream.setByteOrder(FStreamer::kLittleEndian);
        EXPECT_TRUE(stream.writeInt32(BinaryCallRecord::kMagic));
        EXPECT_TRUE(FBinArchive(stream).writeAttributes(*set));
        return TestSupport::contentOf(stream);
    };
    auto withProbe = [&] {
        IPtr<DispatchMessage> call = factoryCall(2, 0);
        auto value = makeObject<CmVariant>();
        value->setObject(makeObject<CallProbe>().take());
        value->setOwned(true);
        call->addArgument(value.take(), false);
        return callRecord(peer, factoryReference(), *call);
    };
    // Read before the table is built, since building the probe record constructs probes here. If
    // the count goes from 0 to 1 while building, probesMade is 1 and the difference must still be
    // 1 after all requests.
    const int probesBefore = CallProbe::s_made.load();
    IPtr<DispatchMessage> plain = factoryCall(0, DispatchMessage::kReplyWanted);
    const Reference unknownTarget(m_localID, CmUID(9, 9, 9, 9), "nothing", nullptr);
    // Each record has one flaw. The stranger was never announced, and the last entry replaces just
    // the first four bytes of a valid record and keeps the rest.
    const struct {
        const char* what;
        std::string record;
    } cases[] = {
        { "unknown target", callRecord(peer, unknownTarget, *plain) },
        { "no Message", withoutMessage() },
        { "sender not connected", withReference(stranger, strangersObject) },
        { "empty sender", callRecord(CmUID(), factoryReference(), *plain) },
        { "this node as sender", callRecord(m_localID, factoryReference(), *plain) },
        { "a class off the allow-list", withProbe() },
        { "wrong magic", std::string("\x72\x6F\x74\x20", 4) + callRecord(peer, factoryReference(), *plain).substr(4) },
    };
    // Making the records made probes; only what the server makes counts.
    const int probesMade = CallProbe::s_made.load() - probesBefore;
    for (const auto& entry : cases) {
        bool closed = false;
        const std::string head = exchange(post(entry.record), nullptr, &closed);
        EXPECT_EQ(head.rfind("HTTP/1.1 500 ", 0), 0u) << entry.what << ": " << head;
        EXPECT_EQ(fieldOf(head, "Content-Length"), "0") << entry.what;
        EXPECT_TRUE(closed) << entry.what;
    }
    // A reference to a third node's object is never resolved: the call gets no object for it.
    const std::string head = exchange(post(withReference(peer, elsewhereObject)));
    // The sender here is connected and the call is one-way, so it is accepted with 200 although
    // its argument could not be resolved.
    EXPECT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << head;
    EXPECT_EQ(CallProbe::s_made.load() - probesBefore, probesMade) << "no probe made by the server";
    EXPECT_FALSE(Remote::LocalNode::instance()->findObject(strangersObject)) << "no proxy for a refused sender";
    EXPECT_FALSE(Remote::LocalNode::instance()->findObject(elsewhereObject));
}

TEST_F(RemoteHttpBindingConcurrency, SenderMustCallFromItsOwnAddress)
{
    const CmUID peer = RemoteTest::newNodeID();
    ASSERT_TRUE(connectPeer(peer, 45999, "127.0.0.2"));
    IPtr<DispatchMessage> call = factoryCall(0, DispatchMessage::kReplyWanted);
    const std::string head = exchange(post(callRecord(peer, factoryReference(), *call)));
    EXPECT_EQ(head.rfind("HTTP/1.1 500 ", 0), 0u) << "the claim comes from 127.0.0.1: " << head;
}

TEST_F(RemoteHttpBindingConcurrency, CallFilterRefusalIs500)
{
    const CmUID peer = RemoteTest::newNodeID();
    ASSERT_TRUE(connectPeer(peer));
    RefusingFilter filter;
    m_manager->setSendReceiveHook(&filter);
    IPtr<DispatchMessage> call = factoryCall(0, DispatchMessage::kReplyWanted);
    const std::string head = exchange(post(callRecord(peer, factoryReference(), *call)));
    // Removed before the checks, so the manager does not keep a pointer to the local filter. The
    // exact count of 1 shows that the refusal came from the filter and that the call was not tried
    // again.
    m_manager->setSendReceiveHook(nullptr);
    EXPECT_EQ(head.rfind("HTTP/1.1 500 ", 0), 0u) << head;
    EXPECT_EQ(filter.asked.load(), 1);
}

TEST_F(RemoteHttpBindingConcurrency, StalledBodyIsCut)
{
    // Shortened so the cut comes quickly. The client announces 100 bytes and sends 10, leaving the
    // server waiting for 90 that never arrive.
    m_binding->getServer()->setReadTimeoutMs(300);
    RawClient client(serverPort());
    ASSERT_TRUE(client.send("POST RemoteCall HTTP/1.1\r\nContent-Length: 100\r\n\r\n0123456789"));
    const auto began = std::chrono::steady_clock::now();
    std::string rest;
    EXPECT_TRUE(client.closedWithin(5s, &rest));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 4s);
    EXPECT_EQ(rest.find(" 200 "), std::string::npos) << rest;
}

// Peers are told apart by unique ID, not by port or name: the second announcement on port 45002
// adds nothing. The server's own description is ignored as well.
TEST_F(RemoteHttpBindingConcurrency, DiscoveryMakesOneNodePerUsablePeer)
{
    const CmUID peer = RemoteTest::newNodeID();
    auto service = peerService("Peer", textOf(peer), 45001);
    m_binding->serviceFound(service.get());
    m_binding->serviceFound(peerService("Peer", textOf(peer), 45002).get());
    EXPECT_EQ(m_binding->getPorts().size(), 1u) << "found twice: one port";
    EXPECT_EQ(m_manager->getNodes().size(), 1u);
    m_binding->serviceFound(&m_binding->getServer()->getDescription());

    const std::string local = textOf(m_localID);
    // The first two use fresh IDs, so they are refused for their version and not as duplicates.
    // The others have a good version and an ID that is empty, zero, malformed or the local node's
    // own.
    m_binding->serviceFound(peerService("No version", textOf(RemoteTest::newNodeID()), 45003, nullptr).get());
    m_binding->serviceFound(peerService("Version 1.1", textOf(RemoteTest::newNodeID()), 45003, "1.1").get());
    m_binding->serviceFound(peerService("Empty UID", "", 45003).get());
    m_binding->serviceFound(peerService("Zero UID", std::string(32, '0'), 45003).get());
    m_binding->serviceFound(peerService("Bad UID", "XYZ", 45003).get());
    m_binding->serviceFound(peerService("Local UID", local, 45003).get());
    EXPECT_EQ(m_binding->getPorts().size(), 1u);
    EXPECT_EQ(m_manager->getNodes().size(), 1u);

    IPtr<Remote::Node> node = m_manager->findNode(peer);
    ASSERT_TRUE(node);
    auto* factoryProxy = castObject<Remote::Object>(node->getFactory());
    ASSERT_NE(factoryProxy, nullptr);
    // Holds the proxy beyond the life of its node, so the call at the end can show what a client
    // with an old proxy gets.
    IPtr<Remote::Object> keptProxy(factoryProxy);
    // Port 0 differs from the announced 45001, yet the peer is still removed: the unique ID
    // decides here too.
    m_binding->serviceLost(peerService("Peer", textOf(peer), 0).get());
    EXPECT_TRUE(m_binding->getPorts().empty());
    EXPECT_FALSE(m_manager->findNode(peer));
    IPtr<DispatchMessage> call = factoryCall(0, DispatchMessage::kReplyWanted);
    EXPECT_EQ(keptProxy->invoke(*call), Remote::kDispatchNodeUnreachable);
}

// Takes the full way through DNS-SD, unlike the tests that call serviceFound themselves. Both
// appearing and vanishing need main-thread passes, hence the pumped waits.
TEST_F(RemoteHttpBindingConcurrency, PeerRegisteredWithDnsSdBecomesANode)
{
    const CmUID peer = RemoteTest::newNodeID();
    auto service = peerService("Other Node", textOf(peer), 45005);
    IPtr<INetworkFindServiceManager> manager = NNetworkServiceDescription::getFindServiceManager();
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->registerService(service.get()), 0);
    EXPECT_TRUE(runMainThreadUntil([&] { return m_manager->findNode(peer) != nullptr; }));
    IPtr<Remote::Node> node = m_manager->findNode(peer);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getName(), "Other Node");
    EXPECT_EQ(node->getAddress(), "127.0.0.1:45005");
    EXPECT_EQ(m_manager->getNodes().size(), 1u) << "our own service is not a peer";
    static_cast<void>(manager->unregisterService(service.get()));
    EXPECT_TRUE(runMainThreadUntil([&] { return m_manager->findNode(peer) == nullptr; }));
}

// Every case must end with two connections and a good second reply. In the first two the peer
// leaves its socket open, so the binding has to close its side; the peer, serving one connection
// at a time, would otherwise never reach the second call. In the last case the first call succeeds
// and the closed connection matters only to the next one.
TEST_F(RemoteHttpBindingConcurrency, ClosingRepliesMakeTheNextCallReconnect)
{
    const std::string reply = replyRecord(42);
    const struct {
        const char* what;
        ScriptedPeer::Answer first;
        Remote::DispatchResult firstResult;
    } cases[] = {
        { "HTTP/1.0", { okResponse(reply, "HTTP/1.0"), ScriptedPeer::After::Keep }, Remote::kDispatchOk },
        { "Connection: close", { okResponse(reply, "HTTP/1.1", "Connection: close\r\n"), ScriptedPeer::After::Keep },
            Remote::kDispatchOk },
        { "truncated", { okResponse(reply).substr(0, 60), ScriptedPeer::After::Close },
            Remote::kDispatchTransportFailure },
        { "peer closed a kept connection", { okResponse(reply), ScriptedPeer::After::Close }, Remote::kDispatchOk },
    };
    // The truncated case stops inside the head. Status line and content type take 41 bytes and
    // "Content-Length: " 16 more, 57 in all, so a cut at 60 leaves three characters and no blank
    // line.
    for (const auto& entry : cases) {
        // Captures the entry and the reply by reference. Both outlive the peer, whose destructor
        // joins its thread at the end of each round.
        ScriptedPeer scripted([&](int index) {
            return index == 0 ? entry.first : ScriptedPeer::Answer { okResponse(reply), ScriptedPeer::After::Keep };
        });
        const CmUID peer = RemoteTest::newNodeID();
        IPtr<Remote::Node> node = connectPeer(peer, scripted.port());
        ASSERT_TRUE(node) << entry.what;
        IPtr<Remote::Object> proxy(castObject<Remote::Object>(node->getFactory()));
        ASSERT_TRUE(proxy);
        IPtr<DispatchMessage> first = factoryCall(0, DispatchMessage::kReplyWanted);
        EXPECT_EQ(proxy->invoke(*first), entry.firstResult) << entry.what;
        IPtr<DispatchMessage> second = factoryCall(0, DispatchMessage::kReplyWanted);
        EXPECT_EQ(proxy->invoke(*second), Remote::kDispatchOk) << entry.what;
        EXPECT_EQ(second->getReturnValue().getInt(), 42) << entry.what;
        EXPECT_EQ(scripted.connections(), 2) << entry.what;
        // Drops the node while its scripted peer still runs, so the next round starts without it.
        m_binding->serviceLost(peerService("Peer", textOf(peer), 0).get());
    }
}

TEST_F(RemoteHttpBindingConcurrency, KeptConnectionCarriesTheNextCall)
{
    const std::string reply = replyRecord(7);
    ScriptedPeer scripted([&](int) { return ScriptedPeer::Answer { okResponse(reply), ScriptedPeer::After::Keep }; });
    IPtr<Remote::Node> node = connectPeer(RemoteTest::newNodeID(), scripted.port());
    ASSERT_TRUE(node);
    IPtr<Remote::Object> proxy(castObject<Remote::Object>(node->getFactory()));
    for (int call = 0; call < 3; ++call) {
        IPtr<DispatchMessage> message = factoryCall(0, DispatchMessage::kReplyWanted);
        EXPECT_EQ(proxy->invoke(*message), Remote::kDispatchOk);
    }
    // One connection for three requests shows real reuse; the request count rules out calls
    // answered without reaching the peer.
    EXPECT_EQ(scripted.connections(), 1);
    EXPECT_EQ(scripted.requests(), 3);
}

// The same empty 200 response is an error or a success depending on the call. It is reported as a
// failed call and not a transport failure, because the HTTP exchange itself worked.
TEST_F(RemoteHttpBindingConcurrency, EmptyReplyToACallThatWantsOneFails)
{
    ScriptedPeer scripted([&](int) {
        return ScriptedPeer::Answer { okResponse(std::string()), ScriptedPeer::After::Keep };
    });
    IPtr<Remote::Node> node = connectPeer(RemoteTest::newNodeID(), scripted.port());
    ASSERT_TRUE(node);
    IPtr<Remote::Object> proxy(castObject<Remote::Object>(node->getFactory()));
    IPtr<DispatchMessage> wanting = factoryCall(0, DispatchMessage::kReplyWanted);
    EXPECT_EQ(proxy->invoke(*wanting), Remote::kDispatchFailed);
    IPtr<DispatchMessage> oneWay = factoryCall(0, 0);
    EXPECT_EQ(proxy->invoke(*oneWay), Remote::kDispatchOk);
}

TEST_F(RemoteHttpBindingConcurrency, SilentPeerGivesTransportFailureAfterTheTimeOut)
{
    // Accepts and reads the request but sends nothing, so only the time-out can end the call.
    ScriptedPeer silent([&](int) { return ScriptedPeer::Answer { std::string(), ScriptedPeer::After::Hang }; });
    IPtr<Remote::Node> node = connectPeer(RemoteTest::newNodeID(), silent.port());
    ASSERT_TRUE(node);
    auto callback = makeObject<CountingTimeOut>();
    m_manager->setTimeOutCallback(callback.get());
    m_manager->setCallTimeout(300);
    IPtr<Remote::Object> proxy(castObject<Remote::Object>(node->getFactory()));
    IPtr<DispatchMessage> message = factoryCall(0, DispatchMessage::kReplyWanted);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(proxy->invoke(*message), Remote::kDispatchTransportFailure);
    const auto took = std::chrono::steady_clock::now() - began;
    // The lower bound is a little under the 300 ms limit to allow for timer rounding. It shows
    // that the call really waited and did not fail at once.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 5s);
    EXPECT_LE(callback->asked.load(), 1) << "asked at most once";

    // From here the callback answers true. The result is the same transport failure, now with a
    // limit of 2000 ms.
    callback->abandon = true;
    m_manager->setCallTimeout(2000);
    IPtr<DispatchMessage> again = factoryCall(0, DispatchMessage::kReplyWanted);
    EXPECT_EQ(proxy->invoke(*again), Remote::kDispatchTransportFailure);
    // The peer can count a second connection only after the first has ended, so this also shows
    // that the binding closed the one that timed out.
    EXPECT_EQ(silent.connections(), 2) << "the failed connection was not used again";
    m_manager->setTimeOutCallback(nullptr);
}

TEST_F(RemoteHttpBindingConcurrency, UnreachablePeerGivesTransportFailure)
{
    // The zeroed address has port 0, so bind picks a free port and getsockname reads it back. Once
    // the socket is closed, a connection to that port is refused.
    const auto [listener, port] = [] {
        // A port nobody listens on: bound, then closed.
        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(descriptor);
        return std::pair<int, std::uint16_t>(descriptor, ntohs(address.sin_port));
    }();
    static_cast<void>(listener);
    IPtr<Remote::Node> node = connectPeer(RemoteTest::newNodeID(), port);
    // The node is made from the announcement alone, so a dead port shows only when the proxy is
    // called.
    ASSERT_TRUE(node);
    IPtr<Remote::Object> proxy(castObject<Remote::Object>(node->getFactory()));
    IPtr<DispatchMessage> message = factoryCall(0, DispatchMessage::kReplyWanted);
    EXPECT_EQ(proxy->invoke(*message), Remote::kDispatchTransportFailure);
}
