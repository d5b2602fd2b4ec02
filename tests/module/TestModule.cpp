/*
 * Exposes C entry points that load the linked libraries, exercise their process-wide objects, ask
 * what the registries hold and tear it down again. testModuleLoad comes first, because the lookups
 * ask for a registry without requesting its creation and answer 0 when there is none;
 * testModuleUnload comes last. testModuleUse runs the helpers of the unnamed namespace in a fixed
 * order and reports the first that failed by number. The helpers share process-wide state such as
 * the class registry, the messenger and the DNS-SD backend. With TEST_MODULE_RECORDS_ONLY defined,
 * the helpers and testModuleUse drop out, leaving load, unload and the lookups.
 */
#include "tests/module/TestModule.h"

#include "core/base/ClassFactory.h"
#include "core/base/OneTimeProcedure.h"
#include "core/base/Singleton.h"
#include "services/ServicesLibrary.h"
#include "services/components/FComponentRegistry.h"
#include "tests/module/LibraryIds.h"

#ifndef TEST_MODULE_RECORDS_ONLY
#include "attributes/translation/ITranslator.h"
#include "core/base/UpdateHandler.h"
#include "core/text/TranslatedString.h"
#include "files/archives/FArchiveManager.h"
#include "files/compression/FCompressionStream.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/environment/LanguageSettings.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FNPath.h"
#include "files/settings/IDefaultPool.h"
#include "files/settings/IDefaultPool3.h"
#include "files/streams/FMemoryStream.h"
#include "net/discovery/DnsSdBackend.h"
#include "net/discovery/InProcessDnsSd.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "net/observer/IPStreamInputObserver.h"
#include "net/streams/NStream.h"
#include "net/urls/FUrlHandler.h"
#include "net/websocket/Client.h"
#include "net/websocket/HYBI_17.h"
#include "net/websocket/Listener.h"
#include "net/websocket/RequestHandlerImpl.h"
#include "objects/BufferPool.h"
#include "objects/CmObject.h"
#include "objects/IMessage2.h"
#include "objects/IMessenger.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/node/LocalNode.h"
#include "remote/stubs/StubFactory.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#endif

#include <cstdint>
#include <limits>

// C linkage keeps the names unmangled and default visibility exports them even from a build that
// hides symbols; a lookup by name needs both.
#define TEST_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

#ifndef TEST_MODULE_RECORDS_ONLY
namespace {

using namespace std::chrono_literals;

// Compresses a text through the engine the component registry offers as default and reads it back.
bool compressionRoundTrips()
{
    // sizeof text counts the closing zero too, so the round trip covers the text and its
    // terminator.
    const char text[] = "a text to squeeze through the registry's default engine";
    FMemoryStream packed;
    {
        // A null engine leaves the choice to the stream, which is what brings the registry's
        // default engine into play; the reader below must make the same choice.
        auto writer = makeObject<FCompressionStream>(&packed, static_cast<FCompressionEngine*>(nullptr));
        std::int32_t written = 0;
        // finish() has to succeed before the packed bytes are read, since a compressor may hold
        // back output until then. The inner block also ends the writer's life before the memory
        // stream is rewound.
        if (!writer->openForWriting(0.5f) || writer->write(text, sizeof text, &written) != kResultOk
            || written != std::int32_t(sizeof text) || !writer->finish())
            return false;
    }
    packed.rewind();
    auto reader = makeObject<FCompressionStream>(&packed, static_cast<FCompressionEngine*>(nullptr));
    char back[sizeof text] = {};
    std::int32_t read = 0;
    // The chain stops at the first failure, so the bytes are compared only after a full-length
    // read.
    return reader->openForReading(sizeof text) && reader->read(back, sizeof back, &read) == kResultOk
        && read == std::int32_t(sizeof text) && std::memcmp(back, text, sizeof text) == 0;
}

IPtr<FUnknown> byClassId(const FUID& id)
{
    // Without a registry the result is an empty pointer, which the callers' checks turn into a
    // plain failure.
    const ClassFactory* factory = ClassFactory::instance(false);
    return factory ? factory->createByClassId(id.bytes()) : IPtr<FUnknown>();
}

// The pool the class registry gives for the pool IDs keeps a value, in the scratch folder.
bool preferencePoolKeepsAValue(const char* scratchFolder)
{
    FNPath folder(FPath::kFolder);
    folder.setPosixPath(scratchFolder);
    folder.setKind(FPath::kFolder);
    // The folder is set before the pool is requested, so that the settings file lands in the
    // scratch folder. It is a process-wide setting and is not put back afterwards.
    ApplicationEnvironment::instance().setPreferencesFolder(folder);
    // The object is created under the ID of IDefaultPool3 but used through IDefaultPool, so it has
    // to answer for both.
    auto pool = queryAs<IDefaultPool>(byClassId(IDefaultPool3::iid));
    std::int32_t back = 0;
    // The && order makes the write come before the read. back starts at 0, so a 2 can only have
    // come from the pool.
    return pool && pool->setInt("Module Test", "Lives", 2) && pool->getInt("Module Test", "Lives", &back) && back == 2;
}

// The translator answers through the class registry and every TranslatedString asks it.
bool translatorAnswers()
{
    static constexpr TranslatedString kYes(u"Yes");
    // The text must come back unchanged, so this check expects no translation of "Yes" to be in
    // force.
    return byClassId(ITranslator::iid) && std::u16string_view(kYes.get()) == u"Yes";
}

// A dependent that counts the changes it hears of.
class CountingDependent : public FObject {
public:
    void update(FUnknown*, std::int32_t) override { ++changes; }
    int changes = 0;
};

// A message target that defers a change of its own when its message comes.
class DeferringTarget : public CmObject {
public:
    [[nodiscard]] bool handleMessage(IMessage2& message) override
    {
        // Other messages are refused and leave the count alone, so a stray one cannot pass for the
        // posted message.
        if (!message.isMessageID("ping"))
            return false;
        ++messages;
        // The change is deferred rather than sent at once, so the dependent hears of it only if
        // the pass also flushes updates after handling messages.
        deferUpdate(1);
        return true;
    }
    int messages = 0;
};

// One main-thread pass delivers a posted message and the change its handler deferred.
bool mainThreadPassDelivers()
{
    FMessenger* messenger = globalMessenger();
    // Two things are checked: that the global messenger exists, and that the class registry can
    // supply an object answering as IMessenger.
    if (!messenger || !queryAs<IMessenger>(byClassId(IMessenger::iid)))
        return false;
    auto target = makeObject<DeferringTarget>();
    auto dependent = makeObject<CountingDependent>();
    target->addDependent(dependent.get());
    messenger->post(target.get(), makeObject<FMessage>("ping"), FMessenger::Duplicates::Allowed, 0);
    Services::runMainThreadPass();
    // Both counts must be exactly 1. A change left over for a later pass gives 0 and a double
    // delivery gives 2, and either fails.
    const bool delivered = target->messages == 1 && dependent->changes == 1;
    // The result is already taken, so the clean-up cannot alter it. The link is cut here because
    // the dependent, declared last, is released before the target.
    target->removeDependent(dependent.get());
    messenger->cancel(target.get());
    return delivered;
}

// The two web schemes are compared with their standard ports; for the other two it is enough that
// the handler knows a port.
bool urlSchemesAreKnown()
{
    return FUrlHandler::defaultPortOf("http") == 80 && FUrlHandler::defaultPortOf("https") == 443
        && FUrlHandler::defaultPortOf("duomp").has_value() && FUrlHandler::defaultPortOf("file").has_value();
}

// Takes every WebSocket client.
class AcceptingListener : public FObject, public HTTP::WebSocket::Listener {
public:
    // Both bases bring reference counting into the class; FObject's is the one used.
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // The listener interface is answered here first, and other IDs fall through to what
        // FObject supports.
        if (answerQuery<HTTP::WebSocket::Listener>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    std::int32_t acceptClient(HTTP::WebSocket::Client*) override
    {
        ++accepted;
        return kAccept;
    }
    void messageReceived(HTTP::WebSocket::Message*) override { }
    void clientClosed(HTTP::WebSocket::Client*) override { ++closed; }

    // Atomic, so that one thread can raise the counts while another polls them.
    std::atomic<int> accepted = 0;
    std::atomic<int> closed = 0;
};

// Runs main-thread passes until the condition holds or five seconds passed.
template <typename Condition> bool passUntil(Condition condition)
{
    // A steady clock keeps the limit right even when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        std::this_thread::sleep_for(5ms);
    }
    // The condition is asked once more, so a result brought by the very last pass still counts.
    return condition();
}

// A loopback port nobody listens on now.
std::uint16_t sparePort()
{
    // Binding to port 0 lets the system pick a free port, and getsockname then tells which one.
    // The port stays 0 when a step fails, which the caller must check.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The socket neither listened nor connected, so closing it frees the port for the server to
    // bind.
    if (socket >= 0)
        ::close(socket);
    return port;
}

// Connects to the port on loopback, asks for a WebSocket upgrade of "/ws" and answers whether the
// server switched protocols; the connection stays open (its descriptor in `connection`).
bool upgradeOver(std::uint16_t port, int& connection)
{
    // The descriptor is stored before anything can fail. The caller therefore closes it after a
    // false result too, unless it is negative.
    connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connection < 0 || ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    const std::string request = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the server into an error here instead of a SIGPIPE
    // that would end the process.
    if (::send(connection, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return false;
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (answer.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Waiting in slices of 100 ms lets the loop look at its five-second deadline again, and
        // recv runs only once poll has reported something. No main-thread pass runs meanwhile, so
        // the server has to answer from its own threads.
        pollfd ready { connection, POLLIN, 0 };
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char bytes[512];
        const ssize_t count = ::recv(connection, bytes, sizeof bytes, 0);
        if (count <= 0)
            return false;
        // The answer may arrive in pieces, so they are gathered until the blank line that ends an
        // HTTP head.
        answer.append(bytes, std::size_t(count));
    }
    // The second text is the accept value that the WebSocket standard derives from the key sent
    // above. The two belong together: a new key needs a new expected value.
    return answer.starts_with("HTTP/1.1 101") && answer.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") != std::string::npos;
}

// Starts an HTTP server with the WebSocket handler on loopback (published only inside the process),
// upgrades one connection, then stops it all.
bool serverAndWebSocketRun()
{
    // This check comes before any process-wide setting is touched, so the early return has nothing
    // to undo.
    if (!queryAs<IPStreamInputObserver>(byClassId(IPStreamInputObserver::iid)))
        return false;
    const bool reverseLookup = NStream::isReverseLookupAllowed();
    NStream::setReverseLookupAllowed(false);
    // The backend is a local object installed by address, so it must be uninstalled before this
    // function returns.
    Net::InProcessDnsSd dnsSd;
    Net::DnsSdBackend::install(&dnsSd);
    static_cast<void>(NNetworkServiceDescription::releaseFindServiceManager()); // the next is made over dnsSd

    // Declared outside the block so that the server, listener and protocol are released before the
    // backend is taken away below.
    bool upgraded = false;
    {
        const auto webSockets = HTTP::WebSocket::RequestHandlerImpl::instance();
        auto protocol = makeObject<HTTP::WebSocket::HYBI_17>();
        auto listener = makeObject<AcceptingListener>();
        webSockets->addProtocolHandler(protocol.get());
        webSockets->addListener(listener.get());
        const std::uint16_t first = sparePort();
        // Two port numbers are passed, for instance 40000 and 40010. The one really in use is read
        // from the server's description later and may differ from the first.
        auto server = makeObject<HTTP::MultiThreadedServer>(
            "module", "qadrot", first, static_cast<std::uint16_t>(first + 10), 2, nullptr);
        server->addRequestHandler(webSockets.get());
        int connection = -1;
        // Each step runs only if the one before succeeded, so no server is started without a spare
        // port. The wait for a non-zero port runs main-thread passes, as does the wait for the
        // listener to hear of the client.
        if (first != 0 && server->start(8) == 0 && passUntil([&] { return server->getDescription().getPort() != 0; }))
            upgraded = upgradeOver(server->getDescription().getPort(), connection)
                && passUntil([&] { return listener->accepted.load() == 1; });
        // From here on the steps run whether or not the upgrade worked, so a failed check leaves
        // no server or client behind.
        static_cast<void>(server->stop()); // 0
        webSockets->closeAllClients();
        webSockets->removeListener(listener.get());
        if (connection >= 0)
            ::close(connection);
        // The listener must have been told of exactly one closed client by now; it was still
        // registered when closeAllClients ran.
        upgraded = upgraded && listener->closed.load() == 1;
        Services::runMainThreadPass(); // the server's last notices
    }

    static_cast<void>(NNetworkServiceDescription::releaseFindServiceManager()); // before dnsSd goes
    Net::DnsSdBackend::install(nullptr);
    NStream::setReverseLookupAllowed(reverseLookup);
    return upgraded;
}

// The process's node has an ID and publishes its remote factory, and the stub registry is filled.
bool remoteNodeServes()
{
    // The tests run from the node to its ID, its factory and the stub list, with each pointer
    // tested before it is used.
    Remote::LocalNode* node = Remote::LocalNode::instance();
    if (!node || !node->getNodeID().isValid())
        return false;
    Remote::RemoteFactory* factory = node->getRemoteFactory();
    const Remote::StubFactory::StubClassList* stubClasses = Remote::StubFactory::getStubClasses();
    return factory && node->contains(factory) && stubClasses && !stubClasses->empty();
}

} // namespace
#endif

TEST_MODULE_ENTRY int testModuleLoad()
{
    Services::registerLibrary();
    return runInitProcedures(std::numeric_limits<std::uint32_t>::max()) ? 1 : 0;
}

#ifndef TEST_MODULE_RECORDS_ONLY
// testModuleLoad must have run before, since the checks below look up classes and components in
// the registries.
TEST_MODULE_ENTRY int testModuleUse(const char* scratchFolder)
{
    // These calls pass true where byClassId passes false, and they come before the other checks,
    // which rely on the objects being there.
    const bool singletons = UpdateHandler::instance(true) && ClassFactory::instance(true) && FArchiveManager::instance()
        && BufferPool::instance(true) && globalComponentRegistry();
    // A null path must be answered with "does not exist" rather than a crash.
    const bool processObjects = !nativeFileSystem().fileExists(nullptr)
        && ApplicationEnvironment::instance().getAlertDialog() != nullptr
        && LanguageSettings::instance().getLanguage() >= 0;
    // The list is evaluated from left to right and in full, so later checks run even after one has
    // failed. Their order sets the reported number; a new check belongs at the end to keep the
    // others' numbers.
    const bool checks[] = { singletons && processObjects, compressionRoundTrips(),
        preferencePoolKeepsAValue(scratchFolder), translatorAnswers(), mainThreadPassDelivers(), urlSchemesAreKnown(),
        serverAndWebSocketRun(), remoteNodeServes() };
    // The first failure wins: translatorAnswers() stands at index 3 and is reported as 4, and 0
    // stays free to mean success.
    for (std::size_t i = 0; i < std::size(checks); ++i)
        if (!checks[i])
            return int(i) + 1;
    return 0;
}
#endif

TEST_MODULE_ENTRY void testModuleUnload()
{
    static_cast<void>(runTermProcedures()); // always true
    // Comes last, because term procedures may still use the process-wide objects.
    unloadSingletons();
}

TEST_MODULE_ENTRY int testModuleHasClass(const char* name)
{
    const ClassFactory* factory = ClassFactory::instance(false);
    // The condition binds as (factory && found) ? 1 : 0, so a missing registry counts as an
    // unknown class.
    return factory && factory->findByName(name) ? 1 : 0;
}

TEST_MODULE_ENTRY int testModuleIdCount()
{
    return int(TestSupport::libraryIds().size());
}

TEST_MODULE_ENTRY const char* testModuleIdName(int index)
{
    // The index is not checked: callers stay between 0 and testModuleIdCount() - 1. The same holds
    // for testModuleHasId.
    return TestSupport::libraryIds()[std::size_t(index)].name;
}

TEST_MODULE_ENTRY int testModuleHasId(int index)
{
    const ClassFactory* factory = ClassFactory::instance(false);
    // Asks by the ID's bytes and creates no object, so a hit proves the record exists, not that
    // the class can be made.
    return factory && factory->findByClassId(TestSupport::libraryIds()[std::size_t(index)].id->bytes()) ? 1 : 0;
}

TEST_MODULE_ENTRY int testModuleDeclaredProcedures(int term)
{
    // Any non-zero argument selects the term procedures.
    return declaredProcedureCount(term ? OneTimeProcedure::Kind::Term : OneTimeProcedure::Kind::Init);
}

TEST_MODULE_ENTRY int testModuleHasComponent(const char* category, const char* name)
{
    FComponentRegistry* registry = FComponentRegistry::instance(false);
    // A component registry that does not exist gives 0, the same answer as an unknown component.
    return registry && registry->findDescription(category, name) ? 1 : 0;
}
