/*
 * Runs NStream against real loopback peers: usually connectedPair() yields two sockets, the server
 * end is handed to a stream, and the test drives the client end directly to see what the stream
 * sent or to feed it. The groups cover opening and addresses, reading and position, monitoring,
 * time-outs, held input, deferred output and file sending. The network-ready and reverse look-up
 * switches are static and so shared by all tests in the process; a test that turns one off must
 * turn it back on before an assertion can leave the function.
 */
#include "net/streams/NStream.h"

#include "../support/ChildProcess.h"
#include "../support/Loopback.h"

#include "core/base/ClassFactory.h"
#include "core/text/String.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::ChildProcess;
using NetTestSupport::connectedPair;
using NetTestSupport::listenOnFreePort;
using namespace std::chrono_literals;

namespace {

// Keeps the low byte of each UTF-16 unit, which is exact for ASCII text such as dotted addresses.
// Null gives an empty string, so a comparison with "" cannot tell null from empty.
std::string narrow(const char16_t* text)
{
    std::string narrowed;
    for (; text && *text; ++text)
        narrowed.push_back(static_cast<char>(*text));
    return narrowed;
}

// A stream over the accepting end of a loopback connection whose other end sent the bytes and
// closed.
IPtr<NStream> streamReceiving(const std::string& bytes)
{
    auto [client, server] = connectedPair();
    if (!client || !server)
        return {};
    // The bytes go out before anyone reads them, so they must fit the socket buffers; the longest
    // text passed here is 50 bytes.
    if (!bytes.empty()
        && client->send(bytes.data(), static_cast<std::int32_t>(bytes.size())) != std::int64_t(bytes.size()))
        return {};
    // The close queues the end of the stream behind the bytes, so a read that asks for more than
    // was sent ends instead of waiting.
    client->close();
    return makeObject<NStream>(server);
}

// A port nothing listens on now, for nc to listen on.
std::uint16_t freePort()
{
    // Binding picks the port and closing frees it again, so nc can bind it, or a connect to it is
    // refused as the failed-open test needs.
    auto [probe, port] = listenOnFreePort();
    if (probe)
        probe->close();
    return port;
}

// Joins the blocks of each direction into one string, so tests compare content and order but not
// where blocks were split. The strings have no lock; the monitored streams are used from a single
// thread.
class RecordingMonitor : public FObject, public IStreamDataMonitor {
    DECLARE_FOBJECT_CLASS(RecordingMonitor, FObject, "RecordingMonitor")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IStreamDataMonitor>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    void onStreamData(const void* data, std::int32_t count, Direction direction) override
    {
        (direction == Direction::Received ? received : sent).append(static_cast<const char*>(data), count);
    }

    std::string received;
    std::string sent;
};

} // namespace

TEST(NStream, OpensToNcAndReadsWhatArrivedBeforeThePeerEnded)
{
    const std::uint16_t port = freePort();
    // With -N, nc shuts down its sending side once its input ends. That end is what lets the read
    // of 1000 below return with 400 instead of waiting for 600 more.
    ChildProcess nc({ "nc", "-N", "-l", "127.0.0.1", std::to_string(port) }, std::string(400, 'a'));
    ASSERT_TRUE(nc.isStarted());
    auto stream = makeObject<NStream>();
    bool opened = false;
    // The same stream is opened again after each refusal, so the loop also relies on a failed open
    // leaving it able to try again.
    for (int attempt = 0; attempt < 300 && !opened; ++attempt) { // until nc listens, at most 3 s
        opened = stream->open("127.0.0.1", port, 0);
        if (!opened)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(stream->getState(), IPStream::kStateOpen);
    EXPECT_EQ(narrow(stream->getRemoteAddress()), "127.0.0.1");
    std::uint16_t remotePort = 0;
    EXPECT_EQ(stream->getRemotePort(&remotePort), 0);
    EXPECT_EQ(remotePort, port);
    EXPECT_EQ(narrow(stream->getLocalAddress()), "127.0.0.1") << "the loopback address has a name";
    std::uint16_t localPort = 0;
    EXPECT_EQ(stream->getLocalPort(&localPort), 0);
    EXPECT_NE(localPort, 0);

    std::vector<char> buffer(1000);
    // A read goes on until the count is filled or the peer ends, and then answers what it got: 400
    // of the 1000 asked for.
    EXPECT_EQ(stream->read(buffer.data(), 1000), 400);
    EXPECT_EQ(std::string(buffer.data(), 400), std::string(400, 'a'));
    EXPECT_EQ(stream->getBytesReceived(), 400u);
    EXPECT_EQ(stream->tell(), 400);
}

TEST(NStream, LocalAddressStaysEmptyWhileReverseLookUpIsOff)
{
    auto [listener, port] = listenOnFreePort();
    ASSERT_TRUE(listener);
    NStream::setReverseLookupAllowed(false);
    auto stream = makeObject<NStream>();
    const bool opened = stream->open("127.0.0.1", port, 0);
    // Restored before the assertion: ASSERT_TRUE returns from the function on failure, which would
    // leave look-up off for the tests that follow.
    NStream::setReverseLookupAllowed(true);
    ASSERT_TRUE(opened);
    EXPECT_EQ(narrow(stream->getLocalAddress()), "");
    EXPECT_EQ(narrow(stream->getRemoteAddress()), "127.0.0.1");
}

TEST(NStream, FailedOpenKeepsTheSocketForShutdown)
{
    const std::uint16_t port = freePort();
    auto stream = makeObject<NStream>();
    // The port was just freed, so the connect is refused. The second attempt runs on a stream that
    // has already failed once and reports the same outcome as 1 instead of false.
    EXPECT_FALSE(stream->open("127.0.0.1", port, 0));
    EXPECT_EQ(stream->openResult("127.0.0.1", port, 0), 1);
    EXPECT_TRUE(stream->getSocket());
    EXPECT_EQ(stream->getState(), IPStream::kStateNotOpen);
    stream->shutdown();
    EXPECT_EQ(stream->getState(), IPStream::kStateShutDown);
    // The socket object stays reachable after shutdown and is merely closed, so callers holding
    // the stream can still ask it for its state.
    EXPECT_TRUE(stream->getSocket()->isClosed());
}

TEST(NStream, AdoptedConnectionRecordsItsPeer)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto stream = makeObject<NStream>(server);
    EXPECT_EQ(stream->getState(), IPStream::kStateOpen);
    EXPECT_EQ(narrow(stream->getRemoteAddress()), "127.0.0.1");
    std::uint16_t clientPort = 0;
    // The client's own port is what the stream must report as remote, since the two ends see the
    // connection from opposite sides.
    ASSERT_EQ(client->getLocalAddress(nullptr, &clientPort), 0);
    std::uint16_t remotePort = 0;
    EXPECT_EQ(stream->getRemotePort(&remotePort), 0);
    EXPECT_EQ(remotePort, clientPort);
    // A null out pointer is answered with 2, even though the connection is open and the port
    // known.
    EXPECT_EQ(stream->getRemotePort(nullptr), 2);
    EXPECT_EQ(stream->getLocalPort(nullptr), 2);
    EXPECT_EQ(stream->closeResult(), 0);
    // Closing leads back to the not-open state, whereas shutdown() leads to kStateShutDown.
    EXPECT_EQ(stream->getState(), IPStream::kStateNotOpen);
}

TEST(NStream, ReadLine)
{
    struct Case {
        std::string bytes;
        std::string line;
        std::int32_t result;
    };
    // LF ends a line and a CR just before it is dropped, but a CR elsewhere stays, as in "a\rb". A
    // NUL also ends the line, so "a\0b" gives "a"; its length is passed explicitly because the
    // literal would otherwise stop at the NUL. "ab" without a line end still counts as a line of
    // 2. An empty line answers 0, while a stream that ended with no bytes answers -1.
    const Case cases[] = {
        { "abc\r\nnext", "abc", 3 },
        { "abc\nnext", "abc", 3 },
        { "ab", "ab", 2 },
        { "", "", -1 },
        { std::string("a\0b", 3), "a", 1 },
        { "\r\n", "", 0 },
        { "a\rb\n", "a\rb", 3 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.bytes));
        auto stream = streamReceiving(test.bytes);
        ASSERT_TRUE(stream);
        // The old content shows that readLine replaces the string, also when it answers -1: the
        // case without bytes expects "".
        String line("stale");
        EXPECT_EQ(stream->readLine(line), test.result);
        EXPECT_EQ(std::string(line.text8()), test.line);
    }
}

TEST(NStream, ReadLineAfterShutdownIsMinusOne)
{
    auto stream = streamReceiving("abc\n");
    ASSERT_TRUE(stream);
    stream->shutdown();
    String line;
    EXPECT_EQ(stream->readLine(line), -1);
}

TEST(NStream, PositionIsTheCountOfBytesReadAndSeekDoesNothing)
{
    auto stream = streamReceiving(std::string(50, 'x'));
    ASSERT_TRUE(stream);
    char buffer[30];
    ASSERT_EQ(stream->read(buffer, 30), 30);
    EXPECT_EQ(stream->tell(), 30);
    // The seek reports success with 0, yet the position stays at 30 because received bytes cannot
    // be revisited.
    EXPECT_EQ(stream->seek(5, 0), 0);
    EXPECT_EQ(stream->tell(), 30);
    // Rewinding resets the count and brings no data back: of the 50 bytes 30 are gone, so the next
    // read of 30 gets the remaining 20 and the position becomes 20, not 50.
    stream->rewind();
    EXPECT_EQ(stream->tell(), 0);
    // Starting from -1 shows that the call through FStream really stores the position and does not
    // just answer kResultOk.
    std::int64_t position = -1;
    EXPECT_EQ(stream->FStream::tell(&position), kResultOk);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(stream->read(buffer, 30), 20);
    EXPECT_EQ(stream->tell(), 20);
}

TEST(NStream, TypedValuesTravelThroughTheStreamer)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto writer = makeObject<NStream>(client);
    auto reader = makeObject<NStream>(server);
    // The values carry no type on the wire, so the reader must take them in the same order and
    // widths. A negative number and 0xAFC8, which is 45000 and above the signed 16-bit range,
    // would show a wrong sign extension.
    ASSERT_TRUE(writer->writeInt32(-123456));
    ASSERT_TRUE(writer->writeUInt16(0xAFC8));
    std::int32_t first = 0;
    std::uint16_t second = 0;
    ASSERT_TRUE(reader->readInt32(first));
    ASSERT_TRUE(reader->readUInt16(second));
    EXPECT_EQ(first, -123456);
    EXPECT_EQ(second, 0xAFC8);
}

TEST(NStream, MonitorHearsEveryBlockInBothDirections)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto writer = makeObject<NStream>(client);
    auto reader = makeObject<NStream>(server);
    auto monitor = makeObject<RecordingMonitor>();
    // One monitor serves both streams; the direction keeps the writer's block and the reader's
    // block apart.
    writer->setMonitor(monitor.get());
    reader->setMonitor(monitor.get());
    ASSERT_EQ(writer->write("hello", 5), 5);
    char buffer[5];
    ASSERT_EQ(reader->read(buffer, 5), 5);
    // After this the "!" still goes out but is not reported, so the monitor's text stays "hello".
    writer->clearMonitor();
    ASSERT_EQ(writer->write("!", 1), 1);
    EXPECT_EQ(monitor->sent, "hello");
    EXPECT_EQ(monitor->received, "hello");
}

TEST(NStream, WaitInputAndBytesAvailable)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto stream = makeObject<NStream>(server);
    // Nothing has been sent yet, so -1 does not mean waiting for ever, as it would for poll; that
    // would hang the test here.
    EXPECT_FALSE(stream->waitInput(-1));
    ASSERT_EQ(client->send("1234", 4), 4);
    EXPECT_TRUE(stream->waitInput(5000));
    std::int32_t count = 0;
    EXPECT_EQ(stream->bytesAvailable(&count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(makeObject<NStream>()->bytesAvailable(&count), 1) << "no socket";
}

TEST(NStream, NothingWorksBeforeTheNetworkIsReady)
{
    auto [listener, port] = listenOnFreePort();
    ASSERT_TRUE(listener);
    // Adopted while the network is ready and with "data" already sent, so the zero read below is
    // due to the switch and not to missing input.
    auto adopted = streamReceiving("data");
    ASSERT_TRUE(adopted);
    NStream::setNetworkReady(false);
    auto stream = makeObject<NStream>();
    // The listener would accept this connection, which leaves the switch as the reason for the
    // failure. Results are kept in locals so that the switch is restored before they are checked.
    const bool opened = stream->open("127.0.0.1", port, 0);
    char buffer[4];
    const std::int32_t read = adopted->read(buffer, 4);
    const bool waited = adopted->waitInput(-1);
    NStream::setNetworkReady(true);
    EXPECT_FALSE(opened);
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(waited);
    EXPECT_EQ(adopted->read(buffer, 4), 4) << "nothing was consumed while the network was not ready";
}

TEST(NStream, ClassRegistryMakesStreamsByNameAndAsIPStream)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    // The exact class name must match the requested one, while isTypeOf also accepts a base class;
    // together they show that the datagram and broadcast streams derive from NStream.
    for (const char* name : { "NStream", "NUDPStream", "NBroadcastStream" }) {
        SCOPED_TRACE(name);
        IPtr<FUnknown> made = factory->createByName(name);
        FObject* object = FObject::fromUnknown(made);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getClassName(), name);
        EXPECT_TRUE(object->isTypeOf("NStream"));
    }
    // Asking with the interface's own ID yields an object that implements it, not yet connected.
    auto stream = queryAs<IPStream>(factory->createByClassId(IPStream::iid));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->getState(), IPStream::kStateNotOpen);
}

TEST(NStream, CloneSharesTheConnection)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto stream = makeObject<NStream>(server);
    IPtr<CmObject> copy = stream->clone();
    auto* clone = castObject<NStream>(copy.get());
    ASSERT_NE(clone, nullptr);
    // Both streams point at one socket object, so they draw from the same input: the byte the
    // client sends is taken by the clone and is then gone for the original.
    EXPECT_EQ(clone->getSocket().get(), stream->getSocket().get());
    EXPECT_EQ(narrow(clone->getRemoteAddress()), "127.0.0.1");
    ASSERT_EQ(client->send("z", 1), 1);
    char byte = 0;
    EXPECT_EQ(clone->read(&byte, 1), 1);
    EXPECT_EQ(byte, 'z');
}

TEST(NStreamConcurrency, ShutdownFromAnotherThreadEndsABlockedRead)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto stream = makeObject<NStream>(server);
    // Starts at -1 so that the 0 from the interrupted read cannot be mistaken for a read that
    // never stored its result.
    std::int32_t result = -1;
    std::thread reader([&] {
        char buffer[16];
        result = stream->read(buffer, sizeof buffer);
    });
    std::this_thread::sleep_for(50ms); // let the reader block (it also ends if it was not yet blocked)
    stream->shutdown();
    // The join must come before the check of result, which the other thread writes without a lock.
    reader.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stream->getState(), IPStream::kStateShutDown);
}

namespace {

// A listener whose queue of finished handshakes is full and never accepted from: the system
// drops further connection attempts, so a connect to it waits for the caller's bound.
struct FullListener {
    // Tests call make() first; port is valid once it has answered true. The connecting sockets are
    // kept in queued so that their connections go on filling the queue as long as the fixture
    // lives.
    IPtr<NSocket> listener = makeObject<NSocket>();
    std::vector<IPtr<NSocket>> queued;
    std::uint16_t port = 0;

    bool make()
    {
        // The order matters: bind(0) lets the system choose the port, and getLocalAddress can
        // report it only afterwards.
        if (listener->create(AF_INET, SOCK_STREAM, 0) != 0 || listener->bind(0) != 0 || listener->listen(0) != 0
            || listener->getLocalAddress(nullptr, &port) != 0)
            return false;
        // On Linux a backlog of 0 still holds one finished handshake, so four attempts more than
        // fill it. Those that do not get in cost up to 200 ms, spent before the test starts its
        // clock.
        for (int i = 0; i < 4; ++i) {
            auto socket = makeObject<NSocket>();
            if (socket->create(AF_INET, SOCK_STREAM, 0) != 0
                || socket->setNonBlocking(true, NSocket::WithoutSocket::Fail) != 0)
                return false;
            static_cast<void>(socket->connect("127.0.0.1", port, 200)); // some of them queue, the rest wait
            queued.push_back(socket);
        }
        return true;
    }
};

} // namespace

TEST(NStreamDeadlines, ConnectToAPeerThatNeverAnswersEndsAtTheBound)
{
    FullListener full;
    ASSERT_TRUE(full.make());
    auto stream = makeObject<NStream>(NStream::RecordAddresses::No);
    stream->setConnectTimeoutMs(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(stream->open("127.0.0.1", full.port, 0));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(stream->hasTimedOut());
    // The lower limit rules out a connect that failed early, such as by a refusal; 50 ms below the
    // 300 ms bound allows for timer rounding. The upper one leaves a second for a busy machine.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 1300ms);
}

TEST(NStreamDeadlines, AReadThatGetsNothingEndsAtTheBoundAndClosesTheConnection)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    ASSERT_EQ(client->send("abc", 3), 3);
    auto stream = makeObject<NStream>(server);
    stream->setReadTimeoutMs(300);
    char buffer[10] = {};
    const auto start = std::chrono::steady_clock::now();
    // Three of the ten bytes are there at once; the measured time is the wait for the other seven.
    // The read then answers the 3 it has, so a short count alone does not tell a time-out from a
    // peer that ended: hasTimedOut() does.
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 3);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_TRUE(stream->hasTimedOut());
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 1300ms);
    // The peer sees the end at once.
    EXPECT_TRUE(client->waitReady(NSocket::WaitKind::Readable, 1000));
    // Zero is the orderly end of the connection, so the time-out closed it although stream itself
    // still exists.
    EXPECT_EQ(client->receive(buffer, sizeof buffer), 0);
}

TEST(NStreamDeadlines, AWriteThePeerDoesNotTakeEndsAtTheBound)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto stream = makeObject<NStream>(server);
    stream->setWriteTimeoutMs(300);
    // The client never receives, and 20 MiB is meant to exceed what the kernel buffers on both
    // sides. The write thus sends a part, stalls, and answers the count that went.
    const std::string big(20 * 1024 * 1024, 'x');
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t sent = stream->write(big.data(), static_cast<std::int32_t>(big.size()));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<std::int32_t>(big.size()));
    EXPECT_TRUE(stream->hasTimedOut());
    EXPECT_LT(took, 1300ms);
    // Later writes fail at once.
    EXPECT_EQ(stream->write("x", 1), 0);
}

TEST(NStreamDeadlines, HeldInputIsReadFirstAndCounted)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    ASSERT_EQ(client->send("GET / HTTP/1.1\r\n", 16), 16);
    auto stream = makeObject<NStream>(server);
    ASSERT_TRUE(stream->waitInput(1000));
    // The limit is on the total held, not on what a call adds: the second call gets nothing
    // although 12 more bytes wait in the socket.
    EXPECT_EQ(stream->gatherInput(4), 4);
    EXPECT_EQ(stream->gatherInput(4), NStream::kGatherNothing) << "the limit is reached";
    EXPECT_EQ(stream->getHeldInput(), "GET ");
    std::int32_t available = 0;
    ASSERT_EQ(stream->bytesAvailable(&available), 0);
    // Held and waiting bytes are added up: 4 + 12 = 16.
    EXPECT_EQ(available, 16);
    char peeked[8] = {};
    // With something held, the peek answers those 4 bytes, fewer than the 8 asked for, and leaves
    // them in place for the read.
    EXPECT_EQ(stream->peekInput(peeked, sizeof peeked, 100), 4);
    char line[16] = {};
    // The read empties the 4 held bytes first and then takes 12 from the socket, so the text comes
    // out in its original order.
    EXPECT_EQ(stream->read(line, sizeof line), 16);
    EXPECT_EQ(std::string(line, 16), "GET / HTTP/1.1\r\n");
    EXPECT_TRUE(stream->getHeldInput().empty());
    client->close();
    // The peer's end also counts as input for the wait; gatherInput is what tells it from data.
    ASSERT_TRUE(stream->waitInput(1000));
    EXPECT_EQ(stream->gatherInput(100), NStream::kGatherEnded);
}

namespace {

// Everything the socket receives until the peer ends or nothing comes for the time.
std::string receiveAll(NSocket& socket, std::chrono::milliseconds quiet = 2000ms)
{
    std::string received;
    char buffer[65536];
    // The quiet time starts anew after each block, so it limits a pause and not the whole
    // transfer. The caller gets the same string whether the peer ended, the receive failed or the
    // time ran out.
    while (socket.waitReady(NSocket::WaitKind::Readable, static_cast<std::int32_t>(quiet.count()))) {
        const std::int64_t n = socket.receive(buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

} // namespace

// Bytes kept for the next write leave before it, in order, and the monitor and the count see
// them where they belong: the kept bytes are not part of what write answers.
TEST(NStreamOutput, KeptBytesGoOutAheadOfTheNextWriteFlushOrRead)
{
    // The expected text is checked both as what reached the peer and as what the monitor heard as
    // sent.
    struct Case {
        const char* name;
        std::function<void(NStream&)> then;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "write", [](NStream& s) { EXPECT_EQ(s.write("body", 4), 4); }, "head|body" },
        { "flush", [](NStream& s) { EXPECT_TRUE(s.flushOutput()); }, "head|" },
        { "read",
            [](NStream& s) {
                char byte = 0;
                // The client sends nothing, so without a bound the read would wait for ever. The
                // time-out closes the connection, but "head|" has been sent by then.
                s.setReadTimeoutMs(200);
                EXPECT_EQ(s.read(&byte, 1), 0); // nothing comes, but the kept bytes went first
            },
            "head|" },
        { "nothing", [](NStream&) {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [client, server] = connectedPair();
        ASSERT_TRUE(client && server);
        auto monitor = makeObject<RecordingMonitor>();
        auto stream = makeObject<NStream>(server);
        stream->setMonitor(monitor.get());
        stream->deferOutput("head|", 5);
        EXPECT_TRUE(stream->hasDeferredOutput());
        c.then(*stream);
        // Of the four cases, only the one that does nothing still holds its bytes here; closing
        // the stream then drops them, as its empty expected text shows.
        EXPECT_EQ(stream->hasDeferredOutput(), c.expected.empty());
        // Closed before receiving, so receiveAll ends at the end of the stream and does not sit
        // out its 2 seconds.
        stream->close();
        EXPECT_EQ(receiveAll(*client), c.expected);
        EXPECT_EQ(monitor->sent, c.expected);
    }
}

TEST(NStreamOutput, KeptBytesToAGonePeerMakeTheWriteFail)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto stream = makeObject<NStream>(server);
    client->close();
    stream->deferOutput("head", 4);
    // The first sends may still be taken by the kernel; the peer's reset fails a later one.
    bool failed = false;
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 50 && !failed; ++i) {
        failed = stream->write(chunk.data(), static_cast<std::int32_t>(chunk.size())) == 0;
        // Bytes are kept again after the failing write too, which gives the flush below something
        // to fail on.
        stream->deferOutput("head", 4);
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(stream->flushOutput());
    EXPECT_FALSE(stream->hasDeferredOutput()) << "what could not go is dropped, not sent later";
}

// A file goes out whole and exact from its offset, behind bytes kept for it.
TEST(NStreamOutput, SendFileSendsThePartOfTheFileAfterTheKeptHead)
{
    // A writable array, since mkstemp puts the real name in place of the Xs. Once unlinked, the
    // file lives on through its descriptor and vanishes when that is closed.
    char name[] = "/tmp/nstream-file-XXXXXX";
    const int descriptor = ::mkstemp(name);
    ASSERT_GE(descriptor, 0);
    ::unlink(name);
    std::string content;
    // Running numbers make the content differ from place to place, so a wrong offset or a repeated
    // block changes the bytes. The loop stops at the first item that reaches 3 MiB.
    for (int i = 0; content.size() < 3 * 1024 * 1024; ++i)
        content += std::to_string(i) + ',';
    ASSERT_EQ(::write(descriptor, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    auto stream = makeObject<NStream>(server);
    stream->deferOutput("head|", 5);
    std::string received;
    // The client must be read while the file is sent, or a transfer larger than the socket buffers
    // would stall. The thread holds its own reference to the socket; C++17 does not let a lambda
    // capture a structured binding by name.
    std::thread reader([&, socket = client] { received = receiveAll(*socket); });
    const std::int64_t count = static_cast<std::int64_t>(content.size()) - 100;
    EXPECT_EQ(stream->sendFile(descriptor, 100, count), count);
    EXPECT_FALSE(server->isNonBlocking()) << "a blocking connection is blocking again after the file";
    // The reader finishes when it sees this close, so it comes before the join.
    stream->close();
    reader.join();
    ::close(descriptor);
    EXPECT_EQ(received.size(), content.size() - 100 + 5);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of text on a mismatch.
    EXPECT_TRUE(received == "head|" + content.substr(100)) << "the bytes differ";
}

// A peer that stops reading holds a sendfile no longer than the write time-out, whether the
// connection blocks or not.
TEST(NStreamDeadlines, ASendFileThePeerDoesNotTakeEndsAtTheBound)
{
    char name[] = "/tmp/nstream-file-XXXXXX";
    const int descriptor = ::mkstemp(name);
    ASSERT_GE(descriptor, 0);
    ::unlink(name);
    // Extending the empty file gives 64 MiB that read as zeros without writing them; the content
    // does not matter here, just that it exceeds the socket buffers.
    ASSERT_EQ(::ftruncate(descriptor, 64 * 1024 * 1024), 0);
    for (const bool nonBlocking : { false, true }) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        auto [client, server] = connectedPair();
        ASSERT_TRUE(client && server);
        ASSERT_EQ(server->setNonBlocking(nonBlocking, NSocket::WithoutSocket::Fail), 0);
        auto stream = makeObject<NStream>(server);
        stream->setWriteTimeoutMs(300);
        const auto start = std::chrono::steady_clock::now();
        // The offset is passed in, so both rounds start at the beginning of the shared descriptor.
        const std::int64_t sent = stream->sendFile(descriptor, 0, 64 * 1024 * 1024);
        EXPECT_LT(sent, 64 * 1024 * 1024);
        EXPECT_TRUE(stream->hasTimedOut());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
    }
    ::close(descriptor);
}

// A reader that parsed held bytes where they lie takes them as read: counted, told to the monitor,
// and what follows stays held for the next reader.
TEST(NStreamDeadlines, TakingHeldInputCountsItAndLeavesTheRest)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    ASSERT_EQ(client->send("HEAD\r\n\r\nrest", 12), 12);
    auto monitor = makeObject<RecordingMonitor>();
    auto stream = makeObject<NStream>(server);
    stream->setMonitor(monitor.get());
    ASSERT_TRUE(stream->waitInput(1000));
    // waitInput promises some input, not all 12 bytes, so gathering is repeated, with up to ten
    // pauses of 10 ms.
    for (int i = 0; i < 10 && stream->getHeldInput().size() < 12; ++i)
        if (stream->gatherInput(100) <= 0)
            std::this_thread::sleep_for(10ms);
    ASSERT_EQ(stream->getHeldInput(), "HEAD\r\n\r\nrest");
    EXPECT_EQ(stream->takeHeldInput(8), 8u);
    // Gathering 12 bytes did not move the position; taking 8 of them, the head with its blank
    // line, did. The monitor likewise hears the taken part alone.
    EXPECT_EQ(stream->tell(), 8);
    EXPECT_EQ(monitor->received, "HEAD\r\n\r\n");
    EXPECT_EQ(stream->getHeldInput(), "rest");
    EXPECT_EQ(stream->takeHeldInput(100), 4u) << "no more than is held";
    EXPECT_TRUE(stream->getHeldInput().empty());
    EXPECT_EQ(stream->tell(), 12);
}
