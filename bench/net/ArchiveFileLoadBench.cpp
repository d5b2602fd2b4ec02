// A file served from a compressed resource archive mounted as a web app, beside nginx serving the
// same file uncompressed from disk: the same worker count and connections, in the same run as the
// server's own load benchmark; the rates and their ratio go to the benchmark's counters.

#include "LoadRun.h"

#include "core/base/OneTimeProcedure.h"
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

namespace {

constexpr std::size_t kPageBytes = 64 * 1024;
constexpr const char* kPath = "/app/page.html";

// Lines of text, as a web page compresses.
std::string pageText()
{
    std::string page;
    for (int line = 0; page.size() < kPageBytes; ++line)
        page += "<p>line " + std::to_string(line) + " of a page served under load</p>\n";
    page.resize(kPageBytes);
    return page;
}

FNPath nativePath(const std::filesystem::path& path, std::int16_t kind)
{
    return FNPath(path.u16string().c_str(), kind);
}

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
    source.rewind();
    auto* entry = static_cast<FResourceEntry*>(archive.makeNode(FPath(u"/page.html", FPath::kFile)));
    return entry && archive.addStream(&source, entry, nullptr) && archive.writeDirectory();
}

std::optional<double> measureArchiveServer(const std::filesystem::path& folder)
{
    const FNPath file = nativePath(folder / "app.zpk", FPath::kFile);
    IPtr<FResourceArchive> archive = FResourceArchive::openPath(&file);
    if (!archive)
        return std::nullopt;
    archive->setFlags(archive->getFlags() | FFileArchive::kOwnHandlePerEntry);
    if (!FArchiveManager::instance()->mount(archive.get(), String(u"zpk"), String(u"BenchApp")))
        return std::nullopt;
    std::optional<double> rate;
    {
        auto root = makeObject<FNPath>(u"zpk://benchapp/", FPath::kFolder);
        auto handler = makeObject<HTTP::SimpleFileRequestHandler>(root.get(), "/app", 0, nullptr);
        rate = LoadRun::measureServer(folder, { handler.get() }, kPath);
    }
    static_cast<void>(FArchiveManager::instance()->unmountFileSystem(archive.get())); // mounted above
    return rate;
}

void BM_ArchiveFileAgainstNginx(benchmark::State& state)
{
    if (!runInitProcedures(100)) {
        state.SkipWithError("start-up failed");
        return;
    }
    char pattern[] = "/tmp/file-load-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder(made);
    const std::string page = pageText();
    std::filesystem::create_directories(folder / "site");
    std::ofstream(folder / "site" / "page.html", std::ios::binary) << page;
    std::optional<double> own;
    std::optional<double> nginx;
    if (writeCompressedArchive(folder / "app.zpk", page)) {
        for (auto _ : state) {
            own = measureArchiveServer(folder);
            nginx = LoadRun::measureNginx(
                folder, "    location /app/ { alias " + (folder / "site").string() + "/; }\n", kPath);
        }
    }
    std::filesystem::remove_all(folder);
    static_cast<void>(runTermProcedures()); // always true
    if (!own || !nginx) {
        state.SkipWithError("archive, wrk or nginx missing or failed (scripts/setup.sh installs them)");
        return;
    }
    state.counters["archive_file_req_per_s"] = *own;
    state.counters["nginx_file_req_per_s"] = *nginx;
    state.counters["ratio"] = *own / *nginx;
    std::printf("archive file %.0f req/s, nginx file %.0f req/s, ratio %.2f (%zu bytes, %d workers, %d connections, "
                "%d s each)\n",
        *own, *nginx, *own / *nginx, kPageBytes, LoadRun::kWorkers, LoadRun::kConnections, LoadRun::kSeconds);
}
BENCHMARK(BM_ArchiveFileAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
