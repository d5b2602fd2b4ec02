#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class FFileSystem;
class FPath;
class FStream;

namespace HTTP {
class IFileRequestModifier;
class IRequest;
class IResponse;
} // namespace HTTP

namespace Net::detail {

// Answers at once with an empty body and Connection: close; the send result.
std::int32_t answerNow(HTTP::IRequest& request, HTTP::IResponse& response, std::int32_t status, const char* reason);

// File, folder or link, from the disk or the mounted archive that holds the path; nothing when it
// is missing or something else (a device, a pipe). The path takes the kind.
[[nodiscard]] std::optional<std::int16_t> findPathKind(FPath& path);

// The same for a POSIX path on disk, with one look (lstat): a link is a link, whatever it points to.
[[nodiscard]] std::optional<std::int16_t> findDiskPathKind(const std::string& posixPath);

// The MIME type of the file type its extension names; empty when unknown.
[[nodiscard]] std::string mimeTypeOf(FPath& path);

// The time as the Date and Last-Modified fields write it; empty when it cannot be formatted. The
// last one formatted on each thread is kept.
[[nodiscard]] std::string httpDateOfUnixTime(std::time_t moment);

// The modification time as an HTTP date in UTC; empty when the file system cannot tell.
[[nodiscard]] std::string lastModifiedOf(FFileSystem& fileSystem, FPath& path);
// The same for a file open on disk, from its descriptor; empty when it cannot be read.
[[nodiscard]] std::string lastModifiedOfOpenFile(int descriptor);

// The HTML listing of the folder, names escaped; nothing when the folder cannot be read.
[[nodiscard]] std::optional<std::string> listingPage(FFileSystem& fileSystem, FPath& folder, const std::string& urlPath,
    bool listHidden, HTTP::IFileRequestModifier* modifier);

// A stream opened through the file system, closed through it when this goes.
class OpenFile {
public:
    OpenFile(FFileSystem& fileSystem, FStream* stream)
        : m_fileSystem(fileSystem)
        , m_stream(stream)
    { }
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

private:
    FFileSystem& m_fileSystem;
    FStream* m_stream;
};

} // namespace Net::detail
