#include "net/http/HttpProxySettings.h"

#include "net/http/IHttpProxySettingsSource.h"

#include <atomic>

namespace {

std::atomic<const IHttpProxySettingsSource*> installedSource = nullptr;

} // namespace

HttpProxySettings HttpProxySettings::current()
{
    const IHttpProxySettingsSource* source = installedSource.load();
    return source ? source->getProxySettings() : HttpProxySettings {};
}

void HttpProxySettings::setSource(const IHttpProxySettingsSource* source)
{
    installedSource.store(source);
}
