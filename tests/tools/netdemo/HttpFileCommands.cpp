/*
 * Serves a folder under /files and a resource archive under /archive, both with listings, and
 * redirects the root to the folder. The command sorts its arguments, checks the folder, registers
 * the ZLib engine and mounts the archive, then hands three request handlers to the shared serving
 * function. The archive is reached through a URL made of the scheme and key it was mounted with,
 * so the mount must outlast the serving.
 */
#include "Commands.h"

#include "files/archives/FArchiveManager.h"
#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"
#include "files/paths/FNPath.h"
#include "net/http/RedirectRequestHandler.h"
#include "net/http/SimpleFileRequestHandler.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace NetDemo {

namespace {

constexpr unsigned short kDefaultPort = 8080;
constexpr int kThreads = 4;
constexpr const char16_t* kArchiveScheme = u"zpk";
constexpr const char16_t* kArchiveKey = u"netdemo";

// Makes the path absolute against the current directory first, so a relative argument such as
// "site" works.
IPtr<FNPath> nativePath(const std::string& text, std::int16_t kind)
{
    const std::u16string absolute = std::filesystem::absolute(text).u16string();
    return makeObject<FNPath>(absolute.c_str(), kind);
}

// The resource archive mounted as the web-app host mounts an app, for as long as this lives.
class MountedArchive {
public:
    explicit MountedArchive(const std::string& file)
    {
        const IPtr<FNPath> path = nativePath(file, FPath::kFile);
        m_archive = FResourceArchive::openPath(path.get());
        // A failed mount drops the archive again, so a non-null pointer means both opened and
        // mounted. The destructor and isMounted() rely on that.
        if (m_archive
            && !FArchiveManager::instance()->mount(m_archive.get(), String(kArchiveScheme), String(kArchiveKey)))
            m_archive = nullptr;
    }
    ~MountedArchive()
    {
        if (m_archive)
            static_cast<void>(FArchiveManager::instance()->unmountFileSystem(m_archive.get())); // it was mounted here
    }
    // A copy would unmount the same archive a second time when it is destroyed.
    MountedArchive(const MountedArchive&) = delete;
    MountedArchive& operator=(const MountedArchive&) = delete;

    [[nodiscard]] bool isMounted() const { return m_archive != nullptr; }

private:
    IPtr<FResourceArchive> m_archive;
};

} // namespace

int httpFiles(const Arguments& arguments)
{
    std::vector<std::string> positional;
    unsigned short port = kDefaultPort;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] == "--port") {
            // The index moves on to the value before the bounds test, so a trailing "--port" is
            // refused without reading past the end. The option may stand anywhere: "site --port
            // 9000 app.zip 30" leaves site, app.zip and 30 as positional arguments.
            if (++index == arguments.size() || !parsePort(arguments[index], port))
                return -1;
        } else {
            positional.push_back(arguments[index]);
        }
    }
    int seconds = 0;
    if (positional.size() < 2 || positional.size() > 3
        || (positional.size() == 3 && !parseCount(positional[2], seconds)))
        return -1;
    if (!std::filesystem::is_directory(positional[0])) {
        std::fprintf(stderr, "netdemo: %s is no folder\n", positional[0].c_str());
        return 1;
    }
    if (!ZLib::ZLibEngine::registerEngine())
        return 1;
    // Declared before the handlers and therefore destroyed after them, on each return path below.
    const MountedArchive archive(positional[1]);
    if (!archive.isMounted()) {
        std::fprintf(stderr, "netdemo: %s is no resource archive\n", positional[1].c_str());
        return 1;
    }
    constexpr std::uint32_t kListings = HTTP::SimpleFileRequestHandler::kAllowListings;
    auto folderRoot = nativePath(positional[0], FPath::kFolder);
    auto files = makeObject<HTTP::SimpleFileRequestHandler>(folderRoot.get(), "/files", kListings, nullptr);
    // Scheme and host must stay equal to kArchiveScheme and kArchiveKey, or the path no longer
    // leads to the mounted archive.
    auto archiveRoot = makeObject<FNPath>(u"zpk://netdemo/", FPath::kFolder);
    auto archived = makeObject<HTTP::SimpleFileRequestHandler>(archiveRoot.get(), "/archive", kListings, nullptr);
    auto redirects = makeObject<HTTP::RedirectRequestHandler>();
    redirects->addRedirect("/", "/files/");
    return serveHttp(port, kThreads, seconds, { redirects.get(), files.get(), archived.get() });
}

} // namespace NetDemo
