#include "net/http/HttpProxySettings.h"

#include "attributes/preferences/FDefaults.h"
#include "attributes/preferences/FGlobalDefaultPool.h"
#include "net/http/IHttpProxySettingsSource.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<const IHttpProxySettingsSource*> installedSource = nullptr;

constexpr const char* kGroup = "HttpHandlerDefaults";

std::string textOf(const FDefaults& group, const char* key)
{
    const char* text = group.getString(key);
    return text != nullptr ? text : "";
}

// The settings in the application's preferences; no proxy when the group does not exist. No
// protected credential store exists here, so the password is the one an older configuration keeps
// in the group, if any.
HttpProxySettings fromPreferences()
{
    FGlobalDefaultPool* pool = FGlobalDefaultPool::instance();
    const FDefaults* group = pool != nullptr ? pool->getGroup(kGroup, 0, false) : nullptr;
    HttpProxySettings settings;
    if (group == nullptr)
        return settings;
    std::int64_t useProxy = 0;
    std::int64_t port = 0;
    // A port outside 16 bits names no port: such a proxy is not used.
    const bool hasPort = group->getInt64("Proxy Port", &port) && port > 0 && port <= 0xFFFF;
    settings.useProxy = group->getInt64("Use Proxy", &useProxy) && useProxy != 0 && hasPort;
    settings.host = textOf(*group, "Proxy Host");
    settings.port = hasPort ? static_cast<std::uint16_t>(port) : 0;
    settings.user = textOf(*group, "Proxy User");
    settings.password = textOf(*group, "Proxy Passwd");
    return settings;
}

} // namespace

HttpProxySettings HttpProxySettings::current()
{
    const IHttpProxySettingsSource* source = installedSource.load();
    return source ? source->getProxySettings() : fromPreferences();
}

void HttpProxySettings::setSource(const IHttpProxySettingsSource* source)
{
    installedSource.store(source);
}
