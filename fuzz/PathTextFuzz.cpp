// Takes arbitrary bytes as a path text a client sends (a web request's path, an archive URL, a
// stored POSIX path) and puts it through every place that parses one: archive URL recognition,
// keys, volume names and inner paths, the native file system's routing, POSIX path parsing and
// relative paths, and percent-unescaping. A folder tree is mounted as the archive "zpk://app"; the
// text, read as a URL into it, must never open the file placed beside that tree.

#include "files/archives/FArchiveManager.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/FVFileSystem.h"
#include "files/paths/FNPath.h"
#include "files/streams/FStream.h"

#include "core/text/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr char kSecret[] = "outside the archive";

// root/inside.txt is the archive's; secret.txt lies beside the root.
class MountedTree {
public:
    MountedTree()
    {
        std::string pattern = (fs::temp_directory_path() / "path-text-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        fs::create_directories(m_folder / "root" / "sub");
        std::ofstream(m_folder / "root" / "inside.txt") << "inside";
        std::ofstream(m_folder / "secret.txt") << kSecret;
        const FNPath root((m_folder / "root").u16string().c_str(), FPath::kFolder);
        m_fileSystem = adopt<FFileSystem>(new FVFileSystem(root, true));
        m_mounted = FArchiveManager::instance()->mount(m_fileSystem.get(), String(u"zpk"), String(u"app"));
    }
    ~MountedTree()
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    [[nodiscard]] bool isReady() const { return m_mounted; }

private:
    fs::path m_folder;
    IPtr<FFileSystem> m_fileSystem;
    bool m_mounted = false;
};

bool readsTheSecret(FStream& stream)
{
    char buffer[sizeof(kSecret)] = {};
    const std::int64_t read = stream.readRaw(buffer, sizeof(kSecret) - 1);
    return read == std::int64_t(sizeof(kSecret) - 1) && std::memcmp(buffer, kSecret, sizeof(kSecret) - 1) == 0;
}

void openNothingOutside(FPath& path)
{
    if (FStream* stream = nativeFileSystem().openStream(&path, FFileSystem::kModeRead, nullptr)) {
        if (readsTheSecret(*stream))
            __builtin_trap();
        static_cast<void>(nativeFileSystem().closeStream(stream)); // only read
    }
    static_cast<void>(nativeFileSystem().fileExists(&path));
    static_cast<void>(nativeFileSystem().getFileSize(&path));
}

void throughArchives(String& text)
{
    FPath path(text.text16(), FPath::kFile);
    String out;
    static_cast<void>(FArchiveManager::getScheme(&path, out));
    static_cast<void>(FArchiveManager::getArchiveKey(&path, out));
    static_cast<void>(FArchiveManager::getMountKey(text, out));
    static_cast<void>(FArchiveManager::getVfsArchivePath(text, out));
    static_cast<void>(FArchiveManager::getVolumeName(&path, out));
    static_cast<void>(FArchiveManager::isArchiveRoot(text));
    static_cast<void>(FArchiveManager::isBrowsableUrl(&path));
    static_cast<void>(FArchiveManager::getInnerPath(&path));
    if (FArchiveManager::isArchiveUrl(&path) && FNFileSystem::toNativePath(&path))
        __builtin_trap(); // a path inside an archive never reaches the disk by its text
    // Only "zpk://app" is mounted; nothing beside its tree may be opened on a client's say.
    openNothingOutside(path);
    String url(u"zpk://app/");
    url.append(text);
    FPath inApp(url.text16(), FPath::kFile);
    openNothingOutside(inApp);
}

void throughNativePaths(String& text, const std::string& bytes)
{
    FNPath parsed(text.text16(), FPath::kFile);
    const std::string posix = parsed.getPosixText();
    if (posix.find('\0') != std::string::npos)
        __builtin_trap();
    FNPath system(FPath::kFile);
    if (system.setSystemPath(bytes.c_str()) && system.getPosixText() != bytes && bytes.size() < 1000
        && bytes.back() != '/')
        __builtin_trap(); // the system's own bytes name the same item again
    const FNPath base(u"/base/folder", FPath::kFolder);
    FNPath relative(FPath::kFile);
    if (relative.makeRelative(base, parsed))
        static_cast<void>(relative.countParentSteps());
    static_cast<void>(parsed.resolveRelative(base));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const MountedTree tree;
    if (!tree.isReady() || size > 4096)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find('\0') != std::string::npos)
        return 0; // a C text ends there
    String text;
    if (!text.fromUtf8(bytes.c_str()))
        text = String(bytes.c_str());
    static_cast<void>(text.convertTo16Bit()); // a text without a 16-bit form goes on as it is
    throughArchives(text);
    throughNativePaths(text, bytes);
    return 0;
}
