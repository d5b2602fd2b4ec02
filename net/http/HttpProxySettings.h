#pragma once

#include <cstdint>
#include <string>

class IHttpProxySettingsSource;

// The proxy the HTTP client goes through. The password is a secret: it is kept in memory only
// (no protected credential store exists on this platform) and is never logged or shown.
struct HttpProxySettings {
    bool useProxy = false;
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;

    // The settings of the installed source, read at each request; without one, those of the
    // preference group "HttpHandlerDefaults" of the application's pool ("Use Proxy", "Proxy Host",
    // "Proxy Port", "Proxy User", "Proxy Passwd"); no proxy when the group does not exist.
    [[nodiscard]] static HttpProxySettings current();
    // Installs the source (borrowed; it must stay until it is replaced); null removes it.
    static void setSource(const IHttpProxySettingsSource* source);
};
