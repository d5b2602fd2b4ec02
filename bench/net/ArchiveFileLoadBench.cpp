// A file served from a compressed resource archive mounted as a web app and the same file served
// from disk, beside nginx serving it from disk: the same worker count and connections, measured in
// turns in one run; the medians, their spread and the ratios to nginx are printed and go to the
// benchmark's counters.

#include "LoadRun.h"

#include "files/archives/FArchiveManager.h"
#include "files/archives/FResourceArchive.h"
#include "files/archives/FResourceEntry.h"
#include "files/compression/ZLibEngine.h"
#include "files/paths/FNPath.h"
#include "files/streams/FMemoryStream.h"
#include "net/http/SimpleFileRequestHandler.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPageBytes = 64 * 1024;
// Both the archive handler and nginx answer this path, while the disk handler has the prefix
// /disk, so one server can hold both handlers and tell their requests apart.
constexpr const char* kPath = "/app/page.html";
constexpr const char* kDiskPath = "/disk/page.html";

// Lines of text, as a web page compresses.
std::string pageText()
{
    std::string page;
    for (int line = 0; page.size() < kPageBytes; ++line)
        page += "<p>line " + std::to_string(line) + " of a page served under load</p>\n";
    // The loop stops only after passing 65536 bytes, so the text is cut back to the exact size,
    // usually in the middle of a line.
    page.resize(kPageBytes);
    return page;
}

FNPath nativePath(const std::filesystem::path& path, std::int16_t kind)
{
    return FNPath(path.u16string().c_str(), kind);
}

// Builds the archive in order: engine, container, one member, then the directory. False at the
// first step that fails, which can leave a partial file in the caller's folder.
bool writeCompressedArchive(const std::filesystem::path& file, const std::string& page)
{
    if (!ZLib::ZLibEngine::registerEngine())
        return false;
    FResourceArchive archive(nativePath(file, FPath::kFile));
    const FUID engineId = ZLib::ZLibEngine::kClassId;
    if (!archive.create(FResourceArchive::kModeCompress, &engineId))
        return false;
    FMemoryStream source;
    if (source.writeRaw(page.data(), static_cast<std::int32_t>(page.size())) != std::int64_t(page.size()))
        return false;
    // Writing left the position at the end of the stream; without this, addStream would start
    // reading there and find no page.
    source.rewind();
    auto* entry = static_cast<FResourceEntry*>(archive.makeNode(FPath(u"/page.html", FPath::kFile)));
    // The directory is written last, and only once the member has been added.
    return entry && archive.addStream(&source, entry, nullptr) && archive.writeDirectory();
}

void BM_ArchiveFileAgainstNginx(benchmark::State& state)
{
    // An empty text means the start succeeded. From here on, each way out has to call shutDown.
    if (const std::string missing = LoadRun::startUp(true); !missing.empty()) {
        LoadRun::fail(state, "file load: " + missing);
        return;
    }
    // mkdtemp writes the final name into this array, so it must be writable, and made points into
    // it.
    char pattern[] = "/tmp/file-load-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        LoadRun::fail(state, "file load: no temporary folder");
        LoadRun::shutDown();
        return;
    }
    const std::filesystem::path folder(made);
    const std::string page = pageText();
    std::filesystem::create_directories(folder / "site");
    // The unnamed stream closes at the end of the statement, so the page is on disk before a
    // server reads it.
    std::ofstream(folder / "site" / "page.html", std::ios::binary) << page;
    LoadRun::Series series;
    std::vector<LoadRun::Target> targets;
    std::string failure;
    IPtr<FResourceArchive> archive;
    if (writeCompressedArchive(folder / "app.zpk", page)) {
        const FNPath file = nativePath(folder / "app.zpk", FPath::kFile);
        archive = FResourceArchive::openPath(&file);
    }
    if (!archive) {
        failure = "the compressed archive could not be written or opened";
    } else {
        archive->setFlags(archive->getFlags() | FFileArchive::kOwnHandlePerEntry);
        if (!FArchiveManager::instance()->mount(archive.get(), String(u"zpk"), String(u"BenchApp")))
            failure = "the archive could not be mounted";
    }
    if (failure.empty()) {
        for (auto _ : state) {
            const auto pinned = LoadRun::pinServers();
            auto archiveRoot = makeObject<FNPath>(u"zpk://benchapp/", FPath::kFolder);
            auto archiveFiles = makeObject<HTTP::SimpleFileRequestHandler>(archiveRoot.get(), "/app", 0, nullptr);
            const std::u16string site = (folder / "site").u16string() + u"/";
            auto diskRoot = makeObject<FNPath>(site.c_str(), FPath::kFolder);
            auto diskFiles = makeObject<HTTP::SimpleFileRequestHandler>(diskRoot.get(), "/disk", 0, nullptr);
            // Declared after the handlers and their roots, so it is destroyed before them at the
            // end of the iteration.
            LoadRun::OwnServer own({ archiveFiles.get(), diskFiles.get() });
            // The alias turns /app/page.html into site/page.html, the same file the disk handler
            // serves.
            LoadRun::Nginx nginx(folder, "    location /app/ { alias " + (folder / "site").string() + "/; }\n");
            targets = { { "archive_file", own.getPort(), kPath, 0 }, { "disk_file", own.getPort(), kDiskPath, 0 },
                { "nginx_file", nginx.getPort(), kPath, nginx.getPid() } };
            series = LoadRun::alternate(folder, targets);
        }
        failure = series.failure;
        // Reached only after a successful mount, and after the iteration's handlers and servers
        // are gone.
        static_cast<void>(FArchiveManager::instance()->unmountFileSystem(archive.get())); // mounted above
    }
    archive = nullptr;
    std::filesystem::remove_all(folder);
    LoadRun::shutDown();
    // Failures wait until here so that they pass through the same cleanup as a good run.
    if (!failure.empty()) {
        LoadRun::fail(state, "file load: " + failure);
        return;
    }
    LoadRun::report(state, std::to_string(kPageBytes / 1024) + " KB file", targets, series);
}
// One iteration, because alternate takes the turns itself and a further pass would overwrite
// series.
BENCHMARK(BM_ArchiveFileAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
