// remote_test_node: a node with a chosen binding, name and ID that serves an ITestMe object besides
// its factory, logs the calls its filter sees, and (with --call-peers) calls every peer that
// connects: getClasses, createInstance of the system information, getSystemInfo, passCollection
// on the peer's ITestMe, releaseInstance. Its main loop runs the libraries' main-thread pass every
// 120 ms. Everything it learns goes to standard output, one line each; it ends after --seconds, or
// on SIGTERM or SIGINT.

#include "core/base/OneTimeProcedure.h"
#include "net/http/MultiThreadedServer.h"
#include "objects/CmArray.h"
#include "objects/CmContainer.h"
#include "objects/CmUID.h"
#include "platform/MainRunLoop.h"
#include "remote/bindings/HttpBinding.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/factory/SystemInfo.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
#include "remote/objects/Collection.h"
#include "services/MainThreadPass.h"
#include "services/ServicesLibrary.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

int usage()
{
    std::fprintf(stderr,
        "usage: remote_test_node --name NAME [--id HEX32] [--binding CLASS] [--seconds N] [--call-peers] "
        "[--call-timeout MS]\n");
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
    g_keptObjects.clear();
    manager->removeNodeListener(&peers);
    manager->setSendReceiveHook(nullptr);
    Remote::NodeManager::terminate();
    Services::runMainThreadPass();
    static_cast<void>(runTermProcedures()); // always true
    return 0;
}
