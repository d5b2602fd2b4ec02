#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IFileRequestModifier.h"
#include "net/http/IRequestHandler.h"

#include <cstdint>
#include <string>

class FFileSystem;
class FPath;

namespace HTTP {

// Serves the files below a root folder (native, or inside a mounted archive) under a URL prefix:
// GET and HEAD, a ".gz" variant when the client accepts gzip, long-lived caching, and, when
// allowed, HTML listings of folders. A request path is decoded once and must stay inside the
// root: anything else is not this handler's request.
//
// Threads: requests run in parallel on the server's workers; nothing here changes while serving.
class SimpleFileRequestHandler : public FObject, public IRequestHandler {
    DECLARE_FOBJECT_CLASS(SimpleFileRequestHandler, FObject, "SimpleFileRequestHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // Option bits.
    static constexpr std::uint32_t kAllowListings = 1;
    static constexpr std::uint32_t kListHiddenEntries = 2;
    static constexpr std::uint32_t kNoCacheControl = 4;
    static constexpr std::int32_t kChunkBytes = 16384;
    static constexpr const char* kCacheControl = "public, max-age=30758400";

    // root and modifier: references held (modifier may be null). An empty prefix is "/".
    SimpleFileRequestHandler(FPath* root, std::string prefix, std::uint32_t options, IFileRequestModifier* modifier);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    std::int32_t handleRequest(
        IRequest& request, IResponse& response, bool& takenOver, MultiThreadedServer* server) override;

    // Sends the file (its ".gz" variant when accepted and present): 0 when sent whole.
    virtual std::int32_t sendFile(FPath& path, IRequest& request, IResponse& response, MultiThreadedServer* server);
    // Sends the folder's HTML listing; 1 when listings are off or the method is not GET.
    virtual std::int32_t sendDirectoryListing(
        FPath& path, const std::string& urlPath, IRequest& request, IResponse& response, MultiThreadedServer* server);

private:
    [[nodiscard]] std::string getContentType(FPath& path) const;

    IPtr<FPath> m_root;
    IPtr<IFileRequestModifier> m_modifier;
    FFileSystem& m_fileSystem;
    std::string m_prefix;
    std::uint32_t m_options;
};

} // namespace HTTP
