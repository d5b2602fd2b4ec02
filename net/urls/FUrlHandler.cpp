#include "net/urls/FUrlHandler.h"

#include "core/base/OneTimeProcedure.h"
#include "core/base/Singleton.h"
#include "net/urls/FUrl.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

const MetaClass FUrlHandler::kMetaClass("FUrlHandler", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

// Filled while the module loads; looked up from any thread.
struct SchemeRegistry {
    std::mutex mutex;
    std::vector<UrlMetaHandler> entries;
};

std::atomic<SchemeRegistry*> s_registry = nullptr;

// Null once the module has unloaded: no scheme is known then.
SchemeRegistry* registry()
{
    return processObject(s_registry);
}

// The registry lives until the module goes; the next load fills it again.
const OneTimeProcedure kSchemesCleared(
    OneTimeProcedure::Kind::Term,
    [] {
        FUrlHandler::clearSchemes();
        return true;
    },
    "FUrlHandler", 50);

} // namespace

FUrlHandler::FUrlHandler(FUrl* url)
    : m_url(url)
{ }

bool FUrlHandler::registerScheme(std::string scheme, std::uint16_t defaultPort, UrlMetaHandler::CreateFunction create)
{
    SchemeRegistry* registered = registry();
    if (!registered)
        return false;
    SchemeRegistry& schemes = *registered;
    const std::lock_guard lock(schemes.mutex);
    schemes.entries.push_back({ std::move(scheme), defaultPort, create });
    return true;
}

void FUrlHandler::clearSchemes()
{
    SchemeRegistry* registered = registry();
    if (!registered)
        return;
    SchemeRegistry& schemes = *registered;
    const std::lock_guard lock(schemes.mutex);
    schemes.entries.clear();
}

std::optional<std::uint16_t> FUrlHandler::defaultPortOf(std::string_view scheme)
{
    SchemeRegistry* registered = registry();
    if (!registered)
        return std::nullopt;
    SchemeRegistry& schemes = *registered;
    const std::lock_guard lock(schemes.mutex);
    const auto entry = std::find_if(schemes.entries.begin(), schemes.entries.end(),
        [scheme](const UrlMetaHandler& candidate) { return candidate.scheme == scheme; });
    if (entry == schemes.entries.end())
        return std::nullopt;
    return entry->defaultPort;
}

IPtr<FUrlHandler> FUrlHandler::createFor(FUrl& url)
{
    std::vector<UrlMetaHandler> candidates;
    {
        SchemeRegistry* registered = registry();
        if (!registered)
            return {};
        SchemeRegistry& schemes = *registered;
        const std::lock_guard lock(schemes.mutex);
        std::copy_if(schemes.entries.begin(), schemes.entries.end(), std::back_inserter(candidates),
            [&url](const UrlMetaHandler& entry) { return entry.scheme == url.getProtocol(); });
    }
    for (const UrlMetaHandler& entry : candidates) {
        if (IPtr<FUrlHandler> handler = entry.create ? entry.create(url) : IPtr<FUrlHandler>())
            return handler;
    }
    return {};
}
