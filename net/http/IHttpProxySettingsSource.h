#pragma once

struct HttpProxySettings;

// Where the HTTP client reads its proxy settings; the preferences install one.
class IHttpProxySettingsSource {
public:
    [[nodiscard]] virtual HttpProxySettings getProxySettings() const = 0;

protected:
    ~IHttpProxySettingsSource() = default;
};
