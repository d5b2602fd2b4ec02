#pragma once

#include "core/base/IPtr.h"
#include "net/sockets/NSocket.h"
#include "objects/CmObject.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class NStream;

// One listening TCP socket on one port (on every interface). The class registry makes one for
// port 0 (the system picks) by the name "NServer".
//
// Threads: accept blocks on its own thread; close may come from any thread and makes a blocked
// accept return.
class NServer : public CmObject {
    DECLARE_CMOBJECT_CLASS(NServer, CmObject, "NServer")

    enum class State : std::int32_t { Created = 0, Starting = 1, Listening = 2, Closed = 3 };

    explicit NServer(std::uint16_t port = 0, std::int32_t protocol = 6);
    ~NServer() override;

    // Binds and listens; false (socket closed) when either fails.
    [[nodiscard]] bool listen(std::int32_t backlog);
    // Waits for the next connection: a new open stream (peer address recorded), or empty when the
    // accept failed or the server was closed.
    [[nodiscard]] IPtr<NStream> accept();
    // Whether a connection waits to be accepted now; never waits itself. False once closed.
    [[nodiscard]] bool isConnectionWaiting();
    // The port listened on (the actual one when 0 was asked); 0 when it cannot be read.
    [[nodiscard]] std::uint16_t getPort();
    // The dotted local address and the host name found by reverse look-up of it; empty while the
    // look-up is switched off or finds nothing. Computed once.
    [[nodiscard]] std::string getAddress();
    [[nodiscard]] std::string getHostName();
    void close();
    [[nodiscard]] State getState() const { return m_state.load(); }

private:
    void computeAddressTexts();

    std::mutex m_textMutex;
    std::string m_hostName;
    std::string m_address;
    bool m_textsComputed = false;
    std::uint16_t m_port;
    IPtr<NSocket> m_socket;
    std::atomic<State> m_state = State::Created;
};
