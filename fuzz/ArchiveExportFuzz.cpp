// Opens arbitrary bytes as a resource archive, as a download or a bundle file arrives, and exports
// the whole parsed directory into a fresh folder with a progress hook, as a user's "extract all"
// does. Whatever the directory declares (names, sizes, nesting), the export must end without a
// crash, write nothing outside its target folder and leave every name inside it: the whole scratch
// folder around the target, several levels above it, is walked after each export.

#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"
#include "files/paths/FNPath.h"
#include "files/progress/ProgressHook.h"
#include "files/streams/FMemoryStream.h"
#include "services/ServicesLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A private folder for the whole run, removed at exit: the export's target is made inside it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "archive-export-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// The folders between the scratch folder and the export's target: a name that climbs out of the
// target by a few levels still lands inside the scratch folder, where the walk below sees it.
constexpr int kFenceLevels = 8;

fs::path targetIn(const fs::path& scratch)
{
    fs::path path = scratch;
    for (int level = 0; level < kFenceLevels; ++level)
        path /= "fence";
    return path / "target";
}

bool isFence(const fs::path& scratch, const fs::path& path)
{
    fs::path fence = scratch;
    for (int level = 0; level < kFenceLevels; ++level)
        if ((fence /= "fence") == path)
            return true;
    return false;
}

// Everything in the scratch folder, at any depth, is one of the fence folders or lies inside the
// target, and nothing in the target is a link (one could lead out of it); anything else is a write
// outside the target.
bool holdsOnlyTheTarget(const fs::path& scratch, const fs::path& target)
{
    std::error_code error;
    const std::string targetText = target.string() + "/";
    fs::recursive_directory_iterator walk(scratch, fs::directory_options::none, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::path& path = walk->path();
        if (walk->is_symlink(error))
            return false;
        const bool inside = path.string().starts_with(targetText);
        const bool fence = walk->is_directory(error) && isFence(scratch, path);
        if (!inside && !fence && path != target)
            return false;
    }
    return !error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool engineRegistered = [] {
        Services::registerLibrary();
        return ZLib::ZLibEngine::registerEngine();
    }();
    static const ScratchFolder scratch;
    if (!engineRegistered || scratch.path().empty() || size > std::size_t(INT32_MAX))
        return 0;
    FMemoryStream input(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size));
    FResourceArchive::setShowErrors(false);
    FResourceArchive archive(&input);
    if (!archive.open())
        return 0;
    const fs::path target = targetIn(scratch.path());
    std::error_code error;
    fs::create_directories(target, error);
    if (error)
        __builtin_trap();
    FNPath targetPath(target.u16string().c_str(), FPath::kFolder);
    auto hook = adopt(new ProgressHook);
    static_cast<void>(archive.exportAll(&targetPath, hook.get()));
    if (!holdsOnlyTheTarget(scratch.path(), target))
        __builtin_trap();
    fs::remove_all(target, error);
    return 0;
}
