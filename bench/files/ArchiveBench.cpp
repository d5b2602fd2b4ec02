#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"
#include "services/ServicesLibrary.h"

#include "bench/SideBySide.h"
#include "tests/files/ResourceArchiveTestSupport.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMemberBytes = 4 << 20;
constexpr int kDirectoryMembers = 10000;

// Text that compresses as a web app's scripts do: words from a small vocabulary.
std::string scriptLikeText(std::size_t size)
{
    static const char* const kWords[] = { "function", "return", "const", "value", "this.", "=>", "{", "}", "(", ")",
        "transport", "mixer", "channel", "send", "await", "fetch", "\n", "  ", ";", "if", "else", "null" };
    std::mt19937 random(41);
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += kWords[random() % std::size(kWords)];
    text.resize(size);
    return text;
}

// Bytes without a pattern, stored as they are.
std::string randomBytes(std::size_t size)
{
    std::mt19937_64 random(4141);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

// The archives, written once into a folder of their own that goes when the program ends.
class Archives {
public:
    static Archives& get()
    {
        static Archives archives;
        return archives;
    }

    fs::path plain;
    fs::path compressed;
    fs::path manyMembers;
    std::string plainContent = randomBytes(kMemberBytes);
    std::string compressedContent = scriptLikeText(kMemberBytes);

private:
    Archives()
    {
        // The compression engine is found through the component source the services layer
        // installs when the module loads.
        Services::registerLibrary();
        char folderTemplate[] = "/tmp/archive-bench-XXXXXX";
        m_folder = ::mkdtemp(folderTemplate);
        plain = m_folder / "plain.zpk";
        compressed = m_folder / "compressed.zpk";
        manyMembers = m_folder / "many.zpk";
        bool written = TestSupport::writeArchive(plain, false, { { u"/app/data.bin", plainContent } })
            && TestSupport::writeArchive(compressed, true, { { u"/app/main.js", compressedContent } });
        std::vector<std::pair<std::u16string, std::string>> members;
        for (int i = 0; i < kDirectoryMembers; ++i) {
            const std::string name = "/app/module-" + std::to_string(i / 100) + "/part-" + std::to_string(i) + ".js";
            members.emplace_back(std::u16string(name.begin(), name.end()), "x");
        }
        written = written && TestSupport::writeArchive(manyMembers, false, members);
        if (!written)
            std::abort();
    }
    ~Archives() { fs::remove_all(m_folder); }

    fs::path m_folder;
};

// Where a member's stored bytes lie in its container.
struct Placement {
    std::int64_t offset = 0;
    std::int64_t storedSize = 0;
};

Placement placementOf(FResourceArchive& archive, const char16_t* path)
{
    const FPath member = TestSupport::member(path);
    const auto* entry = static_cast<const FResourceEntry*>(archive.findNode(member));
    return { entry->getOffset(), entry->getStoredSize() };
}

// Reads the whole member in pieces of the chunk size; the bytes read.
std::int64_t readMember(FResourceArchive& archive, const char16_t* path, std::uint8_t* buffer, std::int32_t chunk)
{
    IPtr<FStream> stream = TestSupport::openMember(archive, path);
    std::int64_t total = 0;
    for (std::int64_t read; (read = stream->readRaw(buffer, chunk)) > 0;)
        total += read;
    return total;
}

// The same bytes read from the page cache in pieces of the chunk size.
std::int64_t readFromPageCache(int descriptor, Placement placement, std::uint8_t* buffer, std::int32_t chunk)
{
    std::int64_t total = 0;
    while (total < placement.storedSize) {
        const auto piece = std::min<std::int64_t>(chunk, placement.storedSize - total);
        const ssize_t read = ::pread(descriptor, buffer, std::size_t(piece), placement.offset + total);
        if (read <= 0)
            break;
        total += read;
    }
    return total;
}

// A plain member read beside the same bytes from the page cache (goal: ratio at most 2, that
// is at least half the speed). Argument: the size of each read.
void plainMemberBesidePageCache(benchmark::State& state)
{
    auto archive = TestSupport::openArchive(Archives::get().plain);
    const Placement placement = placementOf(*archive, u"/app/data.bin");
    const int descriptor = ::open(Archives::get().plain.c_str(), O_RDONLY | O_CLOEXEC);
    const auto chunk = static_cast<std::int32_t>(state.range(0));
    std::vector<std::uint8_t> buffer(std::size_t(chunk), 0);
    runBesideFloor(
        state, [&] { benchmark::DoNotOptimize(readMember(*archive, u"/app/data.bin", buffer.data(), chunk)); },
        [&] { benchmark::DoNotOptimize(readFromPageCache(descriptor, placement, buffer.data(), chunk)); });
    ::close(descriptor);
    state.SetBytesProcessed(state.iterations() * std::int64_t(kMemberBytes));
}
BENCHMARK(plainMemberBesidePageCache)->Arg(64 << 10)->Arg(kMemberBytes);

// A compressed member read whole beside zlib's uncompress of its stored bytes from memory (goal:
// ratio within 1.2).
void compressedMemberBesideUncompress(benchmark::State& state)
{
    auto archive = TestSupport::openArchive(Archives::get().compressed);
    const Placement placement = placementOf(*archive, u"/app/main.js");
    const std::string container = TestSupport::readFile(Archives::get().compressed);
    const auto* stored = reinterpret_cast<const Bytef*>(container.data() + placement.offset);
    std::vector<std::uint8_t> buffer(kMemberBytes, 0);
    runBesideFloor(
        state,
        [&] {
            benchmark::DoNotOptimize(
                readMember(*archive, u"/app/main.js", buffer.data(), static_cast<std::int32_t>(buffer.size())));
        },
        [&] {
            uLongf size = buffer.size();
            benchmark::DoNotOptimize(uncompress(buffer.data(), &size, stored, uLong(placement.storedSize)));
        });
    state.SetBytesProcessed(state.iterations() * std::int64_t(kMemberBytes));
}
BENCHMARK(compressedMemberBesideUncompress);

std::int32_t littleInt32(const std::uint8_t* bytes)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int32_t>(value);
}

// The least a reader of a directory without engine (32-bit sizes) does: one read of it, then
// each record in place, names in one piece.
struct MinimalRecord {
    std::int32_t flags;
    std::int64_t offset;
    std::int64_t storedSize;
    std::u16string name;
};

std::vector<MinimalRecord> parseDirectoryMinimally(const fs::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const off_t size = ::lseek(descriptor, 0, SEEK_END);
    std::uint8_t trailer[16];
    static_cast<void>(::pread(descriptor, trailer, sizeof trailer, size - 16));
    const std::int32_t directorySize = littleInt32(trailer);
    const std::int32_t entries = littleInt32(trailer + 4);
    const std::int32_t trailerSize = littleInt32(trailer + 8);
    std::vector<std::uint8_t> directory(std::size_t(directorySize), 0);
    static_cast<void>(::pread(descriptor, directory.data(), directory.size(), size - trailerSize - directorySize));
    ::close(descriptor);
    std::vector<MinimalRecord> records;
    records.reserve(std::size_t(entries));
    const std::uint8_t* at = directory.data();
    const std::uint8_t* end = at + directory.size();
    for (std::int32_t i = 0; i < entries && at < end; ++i) {
        MinimalRecord record { littleInt32(at), littleInt32(at + 4), littleInt32(at + 8), {} };
        at += 12;
        if (record.flags & FResourceEntry::kCompressed)
            at += 4;
        const auto* nameEnd = static_cast<const std::uint8_t*>(std::memchr(at, 0, std::size_t(end - at)));
        record.name.assign(at, nameEnd);
        at = nameEnd + 1;
        records.push_back(std::move(record));
    }
    return records;
}

// Opening an archive of many members beside the minimal directory reader (goal: ratio at most 2).
void directoryBesideMinimalParser(benchmark::State& state)
{
    const fs::path& path = Archives::get().manyMembers;
    runBesideFloor(
        state, [&] { benchmark::DoNotOptimize(TestSupport::openArchive(path)); },
        [&] { benchmark::DoNotOptimize(parseDirectoryMinimally(path)); });
}
BENCHMARK(directoryBesideMinimalParser);

} // namespace
