// beast-echo-server PORT THREADS [SECONDS]
// A WebSocket echo server on Boost.Beast over the loopback address: every message goes back as it
// came (text as text, binary as binary), each connection served asynchronously on its own strand of
// one io_context that THREADS threads run. PORT 0 takes a free port. Prints "listening on port N"
// once it accepts, and stops by itself after SECONDS (60 when not given), or when killed.

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// One connection: the upgrade, then reads and echoes until the peer closes or fails.
class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(tcp::socket&& socket)
        : m_socket(std::move(socket))
    { }

    void start()
    {
        // On the connection's strand from the first step on.
        asio::dispatch(m_socket.get_executor(), beast::bind_front_handler(&Session::accept, shared_from_this()));
    }

private:
    void accept()
    {
        m_socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        m_socket.async_accept(beast::bind_front_handler(&Session::onAccept, shared_from_this()));
    }

    void onAccept(beast::error_code error)
    {
        if (!error)
            read();
    }

    void read() { m_socket.async_read(m_buffer, beast::bind_front_handler(&Session::onRead, shared_from_this())); }

    void onRead(beast::error_code error, std::size_t)
    {
        if (error)
            return; // closed by the peer, or failed: the session ends with its last handler
        m_socket.text(m_socket.got_text());
        m_socket.async_write(m_buffer.data(), beast::bind_front_handler(&Session::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code error, std::size_t)
    {
        if (error)
            return;
        m_buffer.consume(m_buffer.size());
        read();
    }

    websocket::stream<beast::tcp_stream> m_socket;
    beast::flat_buffer m_buffer;
};

// Accepts connections and starts a session on a strand of its own for each.
class Acceptor : public std::enable_shared_from_this<Acceptor> {
public:
    Acceptor(asio::io_context& context, const tcp::endpoint& endpoint)
        : m_context(context)
        , m_acceptor(asio::make_strand(context))
    {
        m_acceptor.open(endpoint.protocol());
        m_acceptor.set_option(asio::socket_base::reuse_address(true));
        m_acceptor.bind(endpoint);
        m_acceptor.listen(asio::socket_base::max_listen_connections);
    }

    [[nodiscard]] unsigned short port() const { return m_acceptor.local_endpoint().port(); }

    void accept()
    {
        m_acceptor.async_accept(
            asio::make_strand(m_context), beast::bind_front_handler(&Acceptor::onAccept, shared_from_this()));
    }

private:
    void onAccept(beast::error_code error, tcp::socket socket)
    {
        if (!error) {
            // Each echo is one small write that must not wait for the last one's acknowledgement.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(std::move(socket))->start();
        }
        accept();
    }

    asio::io_context& m_context;
    tcp::acceptor m_acceptor;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s PORT THREADS [SECONDS]\n", argv[0]);
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    const long threads = std::strtol(argv[2], nullptr, 10);
    const long seconds = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 60;
    if (port < 0 || port > 65535 || threads < 1 || threads > 256 || seconds < 1) {
        std::fprintf(stderr, "%s: PORT 0-65535, THREADS 1-256, SECONDS 1 or more\n", argv[0]);
        return 2;
    }
    asio::io_context context(static_cast<int>(threads));
    std::shared_ptr<Acceptor> acceptor;
    try {
        acceptor = std::make_shared<Acceptor>(
            context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    } catch (const boost::system::system_error& error) {
        std::fprintf(stderr, "%s: cannot listen on port %ld: %s\n", argv[0], port, error.what());
        return 1;
    }
    acceptor->accept();
    asio::steady_timer lifetime(context, std::chrono::seconds(seconds));
    lifetime.async_wait([&context](beast::error_code) { context.stop(); });
    std::printf("listening on port %u\n", static_cast<unsigned>(acceptor->port()));
    std::fflush(stdout);

    std::vector<std::thread> runners;
    for (long i = 1; i < threads; ++i)
        runners.emplace_back([&context] { context.run(); });
    context.run();
    for (std::thread& runner : runners)
        runner.join();
    return 0;
}
