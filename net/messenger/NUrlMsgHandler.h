#pragma once

#include "net/streams/NStream.h"
#include "net/urls/FUrlHandler.h"

// The handler of "duomp" URLs, the network messenger's peers: opening connects over TCP to the
// URL's host at its port (6991, the scheme's default, when the URL has none).
//
// Threads: one user at a time; closeStream may come from another thread and ends a blocked
// connect or write.
class NUrlMsgHandler : public FUrlHandler {
    DECLARE_CMOBJECT_CLASS(NUrlMsgHandler, FUrlHandler, "NUrlMsgHandler")

    static constexpr std::uint16_t kDefaultPort = 6991;

    explicit NUrlMsgHandler(FUrl* url);

    [[nodiscard]] static IPtr<FUrlHandler> create(FUrl& url);

    // True when connected.
    [[nodiscard]] bool openStream() override;
    // Closes the connection; false when none was open.
    [[nodiscard]] bool closeStream() override;

    // A handler for the same URL sharing the connection.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    NUrlMsgHandler(const NUrlMsgHandler& other);

    IPtr<NStream> m_connection;
};
