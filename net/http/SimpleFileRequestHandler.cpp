/*
 * Turns a request path into a path below the root and answers with that file or folder.
 * handleRequest does the mapping, finds the kind, asks the modifier and passes on to sendFile or
 * sendDirectoryListing, which set the header fields, send the head and then write the body to the
 * response's stream. sendFile has two sources, an open handle shared through m_openFiles for files
 * on disk and a stream of the file system for the rest, and picks the body's route by source and
 * by the type of the output stream. Returning kNotMine can follow a head already sent, when the
 * body failed.
 */
#include "net/http/SimpleFileRequestHandler.h"

#include "files/archives/FArchiveManager.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FNPath.h"
#include "files/streams/FFileStream.h"
#include "files/streams/FMemoryStream.h"
#include "files/streams/FStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IResponse.h"
#include "net/http/detail/FileAnswers.h"
#include "net/http/detail/OpenFileCache.h"
#include "net/http/detail/RequestPath.h"
#include "net/streams/NStream.h"
#include "net/urls/detail/Utf8Text.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace HTTP {

using Net::detail::answerNow;
using Net::detail::utf8Of;

namespace {

// The path's text on disk; empty for an archive member, a URL or a folder.
std::string diskPathOf(FPath& path)
{
    // Callers take the empty text as the sign to go through the file system, which is how archive
    // members are reached.
    if (FArchiveManager::isArchiveUrl(&path))
        return {};
    const IPtr<FNPath> native = FNFileSystem::toNativePath(&path);
    return native && !native->isFolder() ? native->getPosixText() : std::string();
}

// Copies count bytes of the open file to the stream with positioned reads (the file may be shared).
bool copyFile(int descriptor, std::int64_t count, FStream& out)
{
    // pread names its own offset and leaves the descriptor's file position alone, so two requests
    // sending the same open file do not move each other's place.
    std::vector<char> chunk(SimpleFileRequestHandler::kChunkBytes);
    for (std::int64_t offset = 0; offset < count;) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(count - offset, chunk.size()));
        const ssize_t read = ::pread(descriptor, chunk.data(), wanted, static_cast<off_t>(offset));
        // A signal interrupted the read before it gave anything: the same offset is tried again.
        if (read < 0 && errno == EINTR)
            continue;
        if (read == 0)
            break; // cut short meanwhile: what there was is sent
        // A short write counts as failure too. The read < 0 test comes first, so the cast only
        // sees a count of at most kChunkBytes.
        if (read < 0 || out.writeRaw(chunk.data(), static_cast<std::int32_t>(read)) != read)
            return false;
        offset += read;
    }
    return true;
}

} // namespace

SimpleFileRequestHandler::SimpleFileRequestHandler(
    FPath* root, std::string prefix, std::uint32_t options, IFileRequestModifier* modifier)
    : m_root(root)
    , m_modifier(modifier)
    , m_fileSystem(nativeFileSystem())
    , m_prefix(prefix.empty() ? "/" : std::move(prefix))
    , m_options(options)
    , m_openFiles(std::make_unique<Net::detail::OpenFileCache>(kMaxOpenFiles))
{ }

// Defined here, where OpenFileCache is a complete type: the header only declares it, and the
// unique_ptr needs the whole type to delete it.
SimpleFileRequestHandler::~SimpleFileRequestHandler() = default;

// The handler interface is answered here; any other id is left to the base class.
ResultCode SimpleFileRequestHandler::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRequestHandler>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int32_t SimpleFileRequestHandler::handleRequest(
    IRequest& request, IResponse& response, bool&, MultiThreadedServer* server)
{
    if (!m_root)
        return 4;
    const std::string_view method = request.getMethod();
    if (method != "GET" && method != "HEAD")
        return 4;
    // Checked once here, before any work: both senders use the stream later without testing it
    // again.
    if (!response.getStream())
        return 4;
    std::string urlPath;
    std::string query;
    std::string rest;
    // Decoding comes before the prefix test, so the prefix is compared with the decoded path. When
    // either step fails, the response is untouched and the request is left to others.
    if (!Net::detail::prepareRequestPath(request.getPath(), urlPath, query)
        || !Net::detail::pathBelowPrefix(urlPath, m_prefix, rest))
        return kNotMine;

    String rootText;
    m_root->getFullPath(rootText);
    std::string fullText = utf8Of(rootText);
    // Trailing slashes go so that the join below writes exactly one. A root of "/" becomes empty
    // and gets its slash back there.
    while (!fullText.empty() && fullText.back() == '/')
        fullText.pop_back();
    // Drops one leading slash of rest: root "/srv/www/" with rest "/a.txt" gives "/srv/www/a.txt",
    // and so does rest "a.txt". An empty rest names the root itself, with a slash at its end.
    fullText += "/" + rest.substr(rest.empty() || rest.front() != '/' ? 0 : 1);
    String pathText;
    if (!Net::detail::stringOfUtf8(fullText, pathText)) {
        response.setStatus(500);
        return 4;
    }
    // Marked as a file for now, whatever it is: diskPathOf gives no text for a folder, and the
    // kind is only known after the lookup, which needs that text.
    auto path = makeObject<FNPath>(pathText.text16(), FPath::kFile);
    // A path on disk is looked at once (a link is told as such); others through the file system.
    const std::string disk = diskPathOf(*path);
    const std::optional<std::int16_t> kind
        = disk.empty() ? Net::detail::findPathKind(*path) : Net::detail::findDiskPathKind(disk);
    // The 404 is filled in but not sent from here: kNotMine goes back with the response prepared.
    if (!kind) {
        // A file that went is not kept open for nothing.
        if (!disk.empty())
            m_openFiles->forget(disk);
        response.setVersion(request.getVersion());
        response.setStatus(404);
        response.setReason("Request Not Found");
        response.setConnectionClose();
        return kNotMine;
    }
    // findDiskPathKind sees only text, so the path must be given its kind here, before the
    // modifier and the senders read it.
    path->setKind(*kind);
    // Asked before the kind is acted on, so a refused link is answered 403 rather than 500.
    // Without a modifier nothing is refused.
    if (m_modifier && !m_modifier->isAllowed(*path))
        return answerNow(request, response, 403, "Forbidden");
    switch (*kind) {
    case FPath::kFile:
        return sendFile(*path, request, response, server);
    case FPath::kLink:
        return answerNow(request, response, 500, "FileSystem links not supported");
    case FPath::kFolder:
    case FPath::kPackage:
        return sendDirectoryListing(*path, urlPath, request, response, server);
    default:
        return 4;
    }
}

// The modifier's type wins, even an empty one, which leaves the field out. Only a null answer
// falls back to the type of the extension.
std::string SimpleFileRequestHandler::getContentType(FPath& path) const
{
    if (m_modifier) {
        if (const char* type = m_modifier->getMimeType(path))
            return type;
    }
    return Net::detail::mimeTypeOf(path);
}

// Everything that can fail with a status of its own comes before the head is sent; after that, a
// failure can only be told through the return value.
std::int32_t SimpleFileRequestHandler::sendFile(
    FPath& path, IRequest& request, IResponse& response, MultiThreadedServer*)
{
    const bool headOnly = std::strcmp(request.getMethod(), "GET") != 0;
    const std::string name = utf8Of(path.getName());
    if (name.empty()) {
        response.setStatus(500);
        return kNotMine;
    }
    // served is what gets opened and measured, while path keeps giving the name and the content
    // type: a.css sent as a.css.gz is still text/css, with gzip as its encoding.
    FPath* served = &path;
    IPtr<FNPath> compressed;
    const char* accepted = request.getHeader().getField("Accept-Encoding");
    if (accepted && std::strstr(accepted, "gzip")) {
        String text;
        path.getFullPath(text);
        text.append(u".gz");
        compressed = makeObject<FNPath>(text.text16(), FPath::kFile);
        // A variant that is missing, or is no plain file, changes nothing: the file asked for is
        // served.
        if (Net::detail::findPathKind(*compressed) == FPath::kFile)
            served = compressed.get();
    }

    // A file on disk is served from a handle kept open; anything else through the file system.
    std::shared_ptr<const Net::detail::OpenDiskFile> diskFile;
    FStream* stream = nullptr;
    std::int64_t size = -1;
    if (const std::string disk = diskPathOf(*served); !disk.empty()) {
        // The shared pointer keeps this open file alive until the body is out, even if the cache
        // lets go of it meanwhile.
        diskFile = m_openFiles->open(disk);
        if (!diskFile)
            return answerNow(request, response, 500, "Could not open file");
        size = diskFile->getSize();
    } else {
        stream = m_fileSystem.openStream(served, FFileSystem::kModeRead, nullptr);
        if (!stream)
            return answerNow(request, response, 500, "Could not open file");
    }
    // Closes the stream on each return below, the early error answers included.
    const Net::detail::OpenFile file(m_fileSystem, stream);
    if (stream)
        size = m_fileSystem.getStreamFileSize(stream);
    if (size < 0)
        return answerNow(request, response, 500, "Could not get size of file");

    IHeader& header = response.getHeader();
    // A name the header refuses (a control character) is left out rather than sent mangled.
    static_cast<void>(header.setField("Content-Disposition", ("filename=" + name).c_str()));
    if (served == compressed.get())
        static_cast<void>(header.setField("Content-Encoding", "gzip")); // a fixed, valid field
    if (!(m_options & kNoCacheControl))
        static_cast<void>(header.setField("Cache-Control", kCacheControl)); // a fixed, valid field
    if (const std::string type = getContentType(path); !type.empty())
        static_cast<void>(header.setField("Content-Type", type.c_str())); // a refused type is left out
    // The length of what is served, so the compressed size for a ".gz" variant. It must be set
    // before send() writes the head.
    header.setContentLength(static_cast<std::uint64_t>(size));
    // Stays -1 for a stream without a file on disk behind it, which rules out the descriptor
    // routes below.
    const int descriptor = diskFile                 ? diskFile->getDescriptor()
        : stream->isTypeOf(FFileStream::kClassName) ? static_cast<FFileStream*>(stream)->getDescriptor()
                                                    : -1;
    // Cheapest source first: the text kept with the open file, then the descriptor, then the file
    // system by path. The reference keeps a temporary result alive to the end of the function.
    const std::string& modified = diskFile ? diskFile->getLastModified()
        : descriptor >= 0                  ? Net::detail::lastModifiedOfOpenFile(descriptor)
                                           : Net::detail::lastModifiedOf(m_fileSystem, *served);
    if (!modified.empty())
        static_cast<void>(header.setField("Last-Modified", modified.c_str())); // formatted here
    response.setVersion(request.getVersion());
    response.setStatus(200);
    response.setReason("OK");
    const std::int32_t sent = response.send();
    // A HEAD request ends here, with the same fields as GET, the length included, but no body.
    if (sent != IResponse::kOk || headOnly)
        return sent;

    // The routes below are tried from the most direct to the most general, and the first that fits
    // sends the whole body.
    FStream& out = *response.getStream();
    // A file on disk goes to a connection without passing through this process.
    if (descriptor >= 0 && out.isTypeOf(NStream::kClassName))
        return static_cast<NStream&>(out).sendFile(descriptor, 0, size) == size ? kHandled : kNotMine;
    if (diskFile)
        return copyFile(descriptor, size, out) ? kHandled : kNotMine;
    // A member held in memory (inflated from an archive) goes out as it lies, with the head.
    if (stream->isTypeOf(FMemoryStream::kClassName)) {
        // Taken only when the memory holds exactly the announced bytes, nothing has been read from
        // it yet, and the length fits the 32-bit count that writeRaw is given.
        auto& memory = static_cast<FMemoryStream&>(*stream);
        if (memory.getSize() == size && size <= INT32_MAX && memory.tell() == 0) {
            const auto length = static_cast<std::int32_t>(size);
            return out.writeRaw(memory.getData(), length) == length ? kHandled : kNotMine;
        }
    }
    std::vector<char> chunk(kChunkBytes);
    for (std::int64_t left = size; left > 0;) {
        // Never asks for more than is left, so the body cannot outgrow its Content-Length: 40000
        // bytes are asked for as 16384, 16384 and 7232 when each read is full.
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(left, kChunkBytes));
        const std::int64_t read = stream->readRaw(chunk.data(), count);
        if (read == 0)
            break;
        if (read < 0 || out.writeRaw(chunk.data(), static_cast<std::int32_t>(read)) != read)
            return kNotMine;
        left -= read;
    }
    return kHandled;
}

std::int32_t SimpleFileRequestHandler::sendDirectoryListing(
    FPath& path, const std::string& urlPath, IRequest& request, IResponse& response, MultiThreadedServer*)
{
    // Turned down before the response is touched.
    if (!(m_options & kAllowListings) || std::strcmp(request.getMethod(), "GET") != 0)
        return kNotMine;
    // The page is built whole in memory first, because its length has to stand in the head.
    const std::optional<std::string> page = Net::detail::listingPage(
        m_fileSystem, path, urlPath, (m_options & kListHiddenEntries) != 0, m_modifier.get());
    if (!page) {
        response.setConnectionClose();
        return kNotMine;
    }
    response.setVersion(request.getVersion());
    response.setStatus(200);
    response.setReason("OK");
    response.getHeader().setContentLength(page->size());
    static_cast<void>(response.getHeader().setField("Content-Type", "text/html")); // a fixed, valid field
    if (response.send() != IResponse::kOk)
        return kNotMine;
    const auto length = static_cast<std::int32_t>(page->size());
    return response.getStream()->writeRaw(page->data(), length) == length ? kHandled : kNotMine;
}

} // namespace HTTP
