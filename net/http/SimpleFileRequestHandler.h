#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IFileRequestModifier.h"
#include "net/http/IRequestHandler.h"

#include <cstdint>
#include <memory>
#include <string>

class FFileSystem;
class FPath;

namespace Net::detail {
class OpenFileCache;
} // namespace Net::detail

namespace HTTP {

// Serves the files below a root folder (native, or inside a mounted archive) under a URL prefix:
// GET and HEAD, a ".gz" variant when the client accepts gzip, long-lived caching, and, when
// allowed, HTML listings of folders. A request path is decoded once and must stay inside the
// root: anything else is not this handler's request. Files on disk stay open between requests
// (at most kMaxOpenFiles), each checked against the file behind its path for every request, so a
// changed, replaced or removed file is never served as it was.
//
// Threads: requests run in parallel on the server's workers; only the open files change while
// serving, under their own lock.
class SimpleFileRequestHandler : public FObject, public IRequestHandler {
    DECLARE_FOBJECT_CLASS(SimpleFileRequestHandler, FObject, "SimpleFileRequestHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // Option bits.
    static constexpr std::uint32_t kAllowListings = 1;
    static constexpr std::uint32_t kListHiddenEntries = 2;
    static constexpr std::uint32_t kNoCacheControl = 4;
    static constexpr std::int32_t kChunkBytes = 16384;
    static constexpr const char* kCacheControl = "public, max-age=30758400";
    static constexpr std::size_t kMaxOpenFiles = 64;

    // root and modifier: references held (modifier may be null). An empty prefix is "/".
    SimpleFileRequestHandler(FPath* root, std::string prefix, std::uint32_t options, IFileRequestModifier* modifier);
    ~SimpleFileRequestHandler() override;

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
    const std::unique_ptr<Net::detail::OpenFileCache> m_openFiles;
};

} // namespace HTTP
