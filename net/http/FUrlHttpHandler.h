#pragma once

#include "net/urls/FUrlHandler.h"

#include <cstdint>
#include <mutex>
#include <string>

struct HttpProxySettings;

// The handler of "http" URLs: opening sends one HTTP/1.0 GET for the URL, directly or through the
// configured proxy, reads the response head and leaves the stream at the body. Redirects (301,
// 302, 307) are followed up to kMaxRedirects times; a proxy's request for Basic authentication is
// answered once. Only plain "http" is ever sent: a URL of another scheme (also one reached by a
// redirect) fails before a connection is made, since there is no encrypted transport here.
//
// Threads: one user at a time; abort may come from another thread and makes a blocked open or
// read return.
class FUrlHttpHandler : public FUrlHandler {
    DECLARE_CMOBJECT_CLASS(FUrlHttpHandler, FUrlHandler, "FUrlHttpHandler")

    static constexpr int kMaxRedirects = 8;
    // The response head is refused beyond this size.
    static constexpr std::size_t kMaxHeadBytes = 64 * 1024;

    explicit FUrlHttpHandler(FUrl* url);

    [[nodiscard]] static IPtr<FUrlHandler> create(FUrl& url);

    // True at once when a stream is open; false for a refused connection, a status from 400 to
    // 599, a redirect chain or proxy refusal that does not end, or a URL that is not plain "http".
    [[nodiscard]] bool openStream() override;
    [[nodiscard]] bool closeStream() override;
    void abort() override;
    // The response's Content-Length, 0 when it gave none.
    [[nodiscard]] std::int64_t getSize() const override { return m_contentLength; }
    // Every non-empty line of the last response head, status line first, each followed by "\n".
    [[nodiscard]] const std::string& getResponseHead() const { return m_responseHead; }
    // Whether requests carry the proxy's credentials (the proxy asked for them).
    [[nodiscard]] bool isProxyAuthenticating() const { return m_proxyAuthentication; }

    // Copies the URL, the content length, the head and the authentication state; no stream.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    enum class Outcome { Opened, Failed, Redirected, ProxyAuthenticationAsked };

    FUrlHttpHandler(const FUrlHttpHandler& other);

    [[nodiscard]] Outcome requestOnce(const HttpProxySettings& proxy, std::string& location);
    [[nodiscard]] std::string buildRequest(const HttpProxySettings& proxy) const;
    [[nodiscard]] bool followLocation(const std::string& location);
    void replaceStream(IPtr<FStream> stream);
    void dropStream();

    std::int64_t m_contentLength = 0;
    std::string m_responseHead;
    bool m_proxyAuthentication = false;
    // Guards the stream against an abort from another thread.
    std::mutex m_abortMutex;
    bool m_aborted = false;
};
