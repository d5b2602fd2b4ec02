#pragma once

namespace HTTP {

class MultiThreadedServer;

// Told on the main thread when a server is up, could not open a port, or stopped.
class IMultiThreadedServerListener {
public:
    virtual ~IMultiThreadedServerListener() = default;
    virtual void serverStarted(MultiThreadedServer& server) = 0;
    virtual void serverStartFailed(MultiThreadedServer& server) = 0;
    virtual void serverStopped(MultiThreadedServer& server) = 0;
};

} // namespace HTTP
