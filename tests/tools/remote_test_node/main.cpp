// remote_test_node: a node with a chosen binding, name and ID that serves an ITestMe object besides
// its factory, logs the calls its filter sees, and (with --call-peers) calls every peer that
// connects: getClasses, createInstance of the system information, getSystemInfo, passCollection
// on the peer's ITestMe, releaseInstance. Its main loop runs the libraries' main-thread pass every
// 120 ms. Everything it learns goes to standard output, one line each; it ends after --seconds, or
// on SIGTERM or SIGINT.
//
// With --console FIFO it takes commands, one a line, from that named pipe (read between passes,
// never waiting on it): "ping" (answers "pong"), "start-streams" and "stop-streams" (its binding's
// stream server; the binding must be a network binding), "open SEND RECEIVE OBJECTID" (a stream
// pair to the stream server of those two addresses, naming that object of the serving node). It
// serves an IStreamClient object for pairs that others open ("sink ID" tells its object ID); a
// pair it accepts is greeted with "welcome" and a line feed, and one it opens sends "hello" and a
// line feed and reports the first line it receives. --opening-timeout MS bounds the read of an
// accepted pair's opening record.

#include "core/base/OneTimeProcedure.h"
#include "net/http/MultiThreadedServer.h"
#include "net/streams/NStream.h"
#include "objects/CmArray.h"
#include "objects/CmContainer.h"
#include "objects/CmUID.h"
#include "platform/MainRunLoop.h"
#include "remote/bindings/HttpBinding.h"
#include "remote/bindings/NetworkProtocolHandler.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/factory/SystemInfo.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
#include "remote/objects/Collection.h"
#include "remote/streams/Connection.h"
#include "remote/streams/StreamServer.h"
#include "services/MainThreadPass.h"
#include "services/ServicesLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

std::mutex g_outputLock;
// The test objects of peers this node holds (main thread only).
std::vector<IPtr<FUnknown>> g_keptObjects;

void say(const char* format, ...)
{
    std::lock_guard locked(g_outputLock);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string textOf(const FUID& id)
{
    char text[33] = {};
    id.toString(text);
    return text;
}

// The test object: passes what it is given back.
class TestMe : public Remote::Object, public Remote::SkeletonOf<Remote::ITestMe> {
    DECLARE_FOBJECT_CLASS(TestMe, Remote::Object, "TestMe")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    TestMe()
        : Object("TestMe")
    { }

    void passObject(FUnknown* object) override { say("passObject %s", object ? "object" : "null"); }
    Remote::Collection* passCollection(Remote::Collection* collection) override
    {
        auto copy = makeObject<Remote::Collection>();
        if (collection)
            for (std::int32_t index = 0; index < collection->count(); ++index)
                static_cast<void>(copy->add(collection->at(index))); // shared: a refusal leaves it out
        return copy.take();
    }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<Remote::ITestMe>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        if (message.getInterfaceID() != Remote::ITestMe::iid)
            return Remote::kDispatchNotHandled;
        return dispatch(message);
    }
};

FUnknown* createTestMe(const FUID& /*classID*/)
{
    return static_cast<CmObject*>(new TestMe);
}

// Accepts every call and counts them.
class LoggingFilter : public Remote::ISendReceiveHook {
public:
    bool acceptCall(Remote::Object* /*target*/, Remote::DispatchMessage& message, const FUID& sender) override
    {
        say("call from %s method %d", textOf(sender).c_str(), message.getDispatchID());
        return true;
    }
};

// Remembers the peers that connect, for the main loop to call.
class PeerLog : public Remote::INodeListener {
public:
    void nodeConnected(Remote::Node* node) override
    {
        say("connected %s %s", node->getName().c_str(), textOf(node->getNodeID()).c_str());
        toCall.push_back(Pending { IPtr<Remote::Node>(node), 0 });
    }
    void nodeDisconnected(Remote::Node* node) override
    {
        // Told before the node's objects are withdrawn; the main loop counts again afterwards.
        say("disconnected %s %s holding %d", node->getName().c_str(), textOf(node->getNodeID()).c_str(),
            countTestObjectsOf(node->getNodeID()));
        gone.emplace_back(node);
    }
    // The test objects here that were handed out to the node.
    static int countTestObjectsOf(const FUID& nodeID)
    {
        CmArray objects;
        Remote::LocalNode* local = Remote::LocalNode::instance();
        if (!local || !local->collectOwnedObjects(Remote::ITestMe::iid, "TestMe", nodeID, objects))
            return 0;
        return objects.count();
    }
    std::vector<IPtr<Remote::Node>> gone;
    struct Pending {
        IPtr<Remote::Node> node;
        int attempts = 0;
    };
    std::vector<Pending> toCall;
};

// Calls the peer; false when it did not answer the first call (it may not know this node yet:
// a call is taken only from a node the peer has found itself).
bool callPeer(Remote::Node& node)
{
    IPtr<Remote::IRemoteFactory> factory = node.getRemoteFactory();
    if (!factory || node.isDisconnected()) {
        say("peer %s has no factory", node.getName().c_str());
        return true;
    }
    CmContainer* classes = factory->getClasses();
    if (!classes) {
        say("getClasses refused");
        return false;
    }
    say("getClasses %d", classes->count());
    classes->release();

    CmUID infoClass(Remote::IRemoteSystemInfo::iid);
    FUnknown* created = factory->createInstance(&infoClass);
    say("createInstance %s", created ? "ok" : "failed");
    if (IPtr<Remote::IRemoteSystemInfo> info = queryAs<Remote::IRemoteSystemInfo>(created)) {
        Remote::SystemInfo* facts = info->getSystemInfo();
        say("getSystemInfo %s", facts && facts->cpuCount > 0 ? "ok" : "failed");
        if (facts)
            facts->release();
    }
    if (created) {
        factory->releaseInstance(created);
        say("releaseInstance done");
        created->release();
    }

    CmUID testClass(Remote::ITestMe::iid);
    FUnknown* testObject = factory->createInstance(&testClass);
    if (IPtr<Remote::ITestMe> testMe = queryAs<Remote::ITestMe>(testObject)) {
        auto sent = makeObject<Remote::Collection>();
        auto item = makeObject<CmUID>(Remote::ITestMe::iid);
        static_cast<void>(sent->add(item.get())); // shared
        Remote::Collection* back = testMe->passCollection(sent.get());
        say("passCollection %d", back ? back->count() : -1);
        if (back)
            back->release();
    }
    // The test object stays with this node until the end: the peer withdraws it when this node goes.
    if (testObject)
        g_keptObjects.push_back(adopt(testObject));
    return true;
}

// Takes stream pairs others open.
class StreamSink : public Remote::Object, public Remote::IStreamClient {
    DECLARE_FOBJECT_CLASS(StreamSink, Remote::Object, "StreamSink")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    StreamSink()
        : Object("StreamSink")
    { }
    std::int32_t open(Remote::ConnectionDescription* /*description*/) override { return 0; }
    std::int32_t close() override { return 0; }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<Remote::IStreamClient>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
};

// Reports the stream server and greets every pair it accepts (main thread).
class StreamLog : public Remote::IStreamServerListener {
public:
    void streamServerStarted(Remote::ConnectionDescription& description) override
    {
        say("streams %s %s", description.receiveAddress.text8(), description.sendAddress.text8());
    }
    void connectionOpened(Remote::Connection* connection, Remote::IStreamClient* streamClient) override
    {
        say("stream opened client %s", streamClient ? "yes" : "no");
        static const char kWelcome[] = "welcome\n";
        const std::int32_t length = static_cast<std::int32_t>(sizeof kWelcome - 1);
        if (connection->getOutputStream()->write(kWelcome, length) != length)
            say("stream greeting failed");
        kept.emplace_back(connection);
    }
    std::vector<IPtr<Remote::Connection>> kept;
};

// The commands of the console pipe, read without waiting.
class Console {
public:
    explicit Console(const std::string& path)
        // Read and write: the pipe never reports an end while the test reopens it.
        : m_descriptor(path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_NONBLOCK))
    { }
    ~Console()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    [[nodiscard]] bool isOpen() const { return m_descriptor >= 0; }
    // The complete lines that arrived.
    std::vector<std::string> takeLines()
    {
        char buffer[512];
        for (;;) {
            const ssize_t count = m_descriptor >= 0 ? ::read(m_descriptor, buffer, sizeof buffer) : -1;
            if (count <= 0)
                break;
            m_pending.append(buffer, static_cast<std::size_t>(count));
        }
        std::vector<std::string> lines;
        for (std::size_t end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
            lines.push_back(m_pending.substr(0, end));
            m_pending.erase(0, end + 1);
        }
        // A line without an end that keeps growing is no command.
        if (m_pending.size() > 4096)
            m_pending.clear();
        return lines;
    }

private:
    int m_descriptor;
    std::string m_pending;
};

// Opens a pair to the stream server of the two addresses, naming the object there, sends "hello"
// and reports the first line that comes back.
void openPair(Remote::NetworkProtocolHandler& binding, const std::string& send, const std::string& receive,
    const std::string& objectText)
{
    FUID nodeID;
    std::uint16_t port = 0;
    FUID objectID;
    if (!Remote::parseStreamAddress(send.c_str(), nodeID, port) || !objectID.fromString(objectText.c_str())) {
        say("open refused");
        return;
    }
    auto target = makeObject<Remote::Object>("target");
    target->getReference().setNodeID(nodeID);
    target->getReference().setObjectID(objectID);
    Remote::ConnectionDescription description(send.c_str(), receive.c_str(), 0);
    IPtr<Remote::Connection> connection = binding.openConnection(target.get(), &description);
    if (!connection) {
        say("open failed");
        return;
    }
    say("open ok");
    static const char kHello[] = "hello\n";
    static_cast<void>(connection->getOutputStream()->write(kHello, sizeof kHello - 1)); // the reply tells
    NStream* input = connection->getInputStream();
    input->setReadTimeoutMs(3000);
    String line;
    say("received %s", input->readLine(line) >= 0 ? line.text8() : "nothing");
}

void runCommand(const std::string& line, Remote::NetworkProtocolHandler* binding, StreamLog& streams)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "ping") {
        say("pong");
        return;
    }
    if (command != "start-streams" && command != "stop-streams" && command != "open") {
        say("unknown command");
        return;
    }
    if (!binding) {
        say("no network binding");
        return;
    }
    if (command == "start-streams") {
        say("start-streams %d", binding->startStreamServer(&streams));
    } else if (command == "stop-streams") {
        binding->stopStreamServer(&streams);
        say("streams stopped");
    } else {
        std::string send;
        std::string receive;
        std::string object;
        words >> send >> receive >> object;
        openPair(*binding, send, receive, object);
    }
}

int usage()
{
    std::fprintf(stderr,
        "usage: remote_test_node --name NAME [--id HEX32] [--binding CLASS] [--seconds N] [--call-peers] "
        "[--call-timeout MS] [--console FIFO] [--opening-timeout MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string name;
    std::string id;
    std::string binding;
    int seconds = 0;
    bool callPeers = false;
    int callTimeoutMs = 0;
    std::string consolePath;
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        const bool hasValue = index + 1 < argc;
        if (option == "--name" && hasValue)
            name = argv[++index];
        else if (option == "--id" && hasValue)
            id = argv[++index];
        else if (option == "--binding" && hasValue)
            binding = argv[++index];
        else if (option == "--seconds" && hasValue)
            seconds = std::atoi(argv[++index]);
        else if (option == "--call-timeout" && hasValue)
            callTimeoutMs = std::atoi(argv[++index]);
        else if (option == "--console" && hasValue)
            consolePath = argv[++index];
        else if (option == "--opening-timeout" && hasValue)
            Remote::StreamServerInternal::openingRecordTimeoutMs = std::atoi(argv[++index]);
        else if (option == "--call-peers")
            callPeers = true;
        else
            return usage();
    }
    if (name.empty())
        return usage();

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    Services::registerLibrary();
    if (!runInitProcedures(100)) {
        std::fprintf(stderr, "remote_test_node: start-up failed\n");
        return 1;
    }
    Remote::DefaultMainThreadDetector::setMainThread();
    Remote::LocalNode* local = Remote::LocalNode::instance();
    local->setName(name.c_str());
    if (!id.empty()) {
        FUID chosen;
        if (!chosen.fromString(id.c_str()) || !chosen.isValid()) {
            std::fprintf(stderr, "remote_test_node: --id takes 32 hexadecimal digits of a valid ID\n");
            return 2;
        }
        local->setNodeID(chosen);
    }
    Remote::RemoteFactory::instance()->addClass(&createTestMe, Remote::ITestMe::iid);
    say("id %s", textOf(local->getNodeID()).c_str());
    auto sink = makeObject<StreamSink>();
    if (!sink->publish()) {
        std::fprintf(stderr, "remote_test_node: the stream sink could not be published\n");
        return 1;
    }
    say("sink %s", textOf(sink->getReference().getObjectID()).c_str());
    Console console(consolePath);
    if (!consolePath.empty() && !console.isOpen()) {
        std::fprintf(stderr, "remote_test_node: the console %s cannot be opened\n", consolePath.c_str());
        return 2;
    }
    StreamLog streams;

    Remote::NodeManager::setBindingClassName(binding.c_str());
    Remote::NodeManager* manager = Remote::NodeManager::instance();
    LoggingFilter filter;
    PeerLog peers;
    manager->setSendReceiveHook(&filter);
    if (callTimeoutMs > 0)
        manager->setCallTimeout(callTimeoutMs);
    manager->addNodeListener(&peers);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool portTold = false;
    while (!g_stop && (seconds <= 0 || std::chrono::steady_clock::now() < deadline)) {
        Platform::MainRunLoop::instance().runFor(std::chrono::milliseconds(120));
        Services::runMainThreadPass();
        if (!portTold) {
            auto* http = castObject<Remote::HttpBinding>(manager->getBinding().get());
            IPtr<HTTP::MultiThreadedServer> server = http ? http->getServer() : nullptr;
            if (server && server->getDescription().getPort() != 0) {
                say("port %d", server->getDescription().getPort());
                portTold = true;
            }
        }
        for (const std::string& line : console.takeLines())
            runCommand(line, castObject<Remote::NetworkProtocolHandler>(manager->getBinding().get()), streams);
        for (const IPtr<Remote::Node>& node : peers.gone)
            say("left %s holding %d", node->getName().c_str(), PeerLog::countTestObjectsOf(node->getNodeID()));
        peers.gone.clear();
        std::vector<PeerLog::Pending> toCall;
        toCall.swap(peers.toCall);
        if (callPeers)
            for (PeerLog::Pending& pending : toCall)
                if (!callPeer(*pending.node) && ++pending.attempts < 40)
                    peers.toCall.push_back(pending); // again on the next round
    }
    say("stopping");
    if (auto* binding = castObject<Remote::NetworkProtocolHandler>(manager->getBinding().get()))
        binding->stopStreamServer(&streams);
    streams.kept.clear();
    static_cast<void>(sink->withdraw()); // false: the node went first
    sink = nullptr;
    g_keptObjects.clear();
    manager->removeNodeListener(&peers);
    manager->setSendReceiveHook(nullptr);
    Remote::NodeManager::terminate();
    Services::runMainThreadPass();
    static_cast<void>(runTermProcedures()); // always true
    return 0;
}
