#pragma once

#include "core/base/IPtr.h"

#include <cstdint>
#include <string>

class FUrl;
class FUrlHandler;

// One entry of the URL scheme registry: the scheme ("http"), its default port and the function
// that makes a handler for a URL of the scheme (empty when it cannot).
struct UrlMetaHandler {
    using CreateFunction = IPtr<FUrlHandler> (*)(FUrl& url);

    std::string scheme;
    std::uint16_t defaultPort = 0;
    CreateFunction create = nullptr;
};
