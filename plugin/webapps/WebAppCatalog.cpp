/*
 * Finds the web app archives of one folder, mounts each usable one under its app's name and keeps
 * the list of those apps. The search runs once, on the first call of apps(), and not in the
 * constructor. Each file passes a chain of checks on archive, manifest, name and mount; the first
 * that fails records a message through leaveOut and the search goes on with the next file. An app
 * enters the list only once its archive is mounted, and the destructor relies on that when it
 * unmounts them. The messages have a lock of their own, so they can be read while a search is
 * running.
 */
#include "plugin/webapps/WebAppCatalog.h"

#include "core/base/Singleton.h"
#include "core/text/String.h"
#include "files/archives/FArchiveManager.h"
#include "files/archives/FResourceArchive.h"
#include "files/paths/FNPath.h"
#include "files/streams/FStream.h"
#include "plugin/detail/ModuleState.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace RemoteVUX {

namespace {

// The file name as one line of a message: bytes outside printable ASCII become "\xHH".
std::string printable(const std::string& bytes)
{
    // The backslash is escaped as well, so that a \x in the result always stands for an escaped
    // byte: a line feed becomes \x0A and a backslash \x5C. The loop variable is unsigned because a
    // negative char would be widened and printed with leading FF digits.
    std::string text;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        text += escaped;
    }
    return text;
}

bool equalWithoutCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // tolower is undefined for negative values other than EOF, hence the casts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::u16string asciiToUtf16(const std::string& ascii)
{
    // Each byte becomes one UTF-16 unit, which is right for ASCII only; find() calls this after
    // isValidAppName has accepted the name.
    return std::u16string(ascii.begin(), ascii.end());
}

// The manifest's bytes: empty with a reason when it is missing, empty, too large or short.
std::string readManifest(FResourceArchive& archive, std::string& reason)
{
    FPath member(u"/manifest.json", FPath::kFile);
    if (!archive.fileExists(&member)) {
        reason = "it has no manifest.json";
        return {};
    }
    const std::int64_t size = archive.getFileSize(&member);
    if (size <= 0) {
        reason = "its manifest.json is empty";
        return {};
    }
    // Checked before the buffer is allocated, so the size given in the archive cannot ask for any
    // amount of memory.
    if (size > WebAppCatalog::kMaxManifestBytes) {
        reason = "its manifest.json is larger than " + std::to_string(WebAppCatalog::kMaxManifestBytes) + " bytes";
        return {};
    }
    FStream* stream = archive.openStream(&member, FFileSystem::kModeRead, nullptr);
    if (!stream) {
        reason = "its manifest.json cannot be opened";
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::int32_t read = 0;
    // The outcome is stored rather than returned at once, so that the stream is closed after a
    // failed read too. Fewer bytes than the stated size count as a failure.
    const bool whole = stream->read(bytes.data(), static_cast<std::int32_t>(size), &read) == kResultOk && read == size;
    static_cast<void>(archive.closeStream(stream)); // a member opened for reading always closes
    if (!whole) {
        reason = "its manifest.json cannot be read whole";
        return {};
    }
    return bytes;
}

// The icons of the manifest's "icons" array, elements of the wrong form left out.
std::vector<IconDef> readIcons(const rapidjson::Value& manifest)
{
    std::vector<IconDef> icons;
    const auto list = manifest.FindMember("icons");
    if (list == manifest.MemberEnd() || !list->value.IsArray())
        return icons;
    for (const rapidjson::Value& element : list->value.GetArray()) {
        if (!element.IsObject())
            continue;
        // Gives the member only if it is a string, otherwise null. The pointer leads into the
        // manifest document, so the texts are copied into the icon below.
        const auto text = [&element](const char* key) -> const rapidjson::Value* {
            const auto found = element.FindMember(key);
            return found != element.MemberEnd() && found->value.IsString() ? &found->value : nullptr;
        };
        const rapidjson::Value* density = text("density");
        const rapidjson::Value* sizes = text("sizes");
        const rapidjson::Value* src = text("src");
        // These three are required and a missing one drops only this icon, not the app; "type" may
        // be absent.
        if (!density || !sizes || !src)
            continue;
        IconDef icon;
        const std::string densityText(density->GetString(), density->GetStringLength());
        char* end = nullptr;
        const double value = std::strtod(densityText.c_str(), &end);
        // strtod leaves end at the start when it finds no number, and the icon then keeps its
        // default density. Trailing text is ignored: "1.5x" gives 1.5.
        if (end != densityText.c_str())
            icon.density = value;
        icon.sizes.assign(sizes->GetString(), sizes->GetStringLength());
        icon.src.assign(src->GetString(), src->GetStringLength());
        if (const rapidjson::Value* type = text("type"))
            icon.type.assign(type->GetString(), type->GetStringLength());
        icons.push_back(std::move(icon));
    }
    return icons;
}

std::filesystem::path moduleResourcesFolder()
{
    const char* bundle = detail::moduleBundlePath();
    // The empty path returned here makes find() stop at once, which leaves a catalog without apps.
    if (!bundle || !*bundle)
        return {};
    return std::filesystem::path(bundle) / "Contents" / "Resources";
}

} // namespace

WebAppCatalog::WebAppCatalog(std::filesystem::path folder)
    : m_folder(std::move(folder))
{ }

WebAppCatalog::~WebAppCatalog()
{
    IPtr<FArchiveManager> manager = FArchiveManager::instance();
    if (!manager)
        return;
    // Goes through m_apps and not apps(), which would start the search in a catalog that was never
    // asked for its apps.
    for (const WebApp& app : m_apps)
        static_cast<void>(manager->unmountFileSystem(app.archive.get())); // ours, mounted once
}

WebAppCatalog* WebAppCatalog::moduleCatalog()
{
    return singletonInstance(s_moduleCatalog, true, [] { return new WebAppCatalog(moduleResourcesFolder()); });
}

const std::vector<WebApp>& WebAppCatalog::apps()
{
    // Callers arriving during the search wait until it is done, so they all get the finished list.
    // It does not change afterwards, which keeps the returned reference usable without a lock;
    // archives added to the folder later are not noticed.
    std::call_once(m_found, [this] { find(); });
    return m_apps;
}

std::vector<std::string> WebAppCatalog::messages() const
{
    std::lock_guard locked(m_messagesLock);
    return m_messages;
}

bool WebAppCatalog::isValidAppName(const std::string& name)
{
    // The name becomes a part of page addresses and of the mount's root, so the two names that
    // mean a folder itself or its parent are refused although their characters are allowed.
    // "my-app_2" passes, "my app" does not.
    if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
    });
}

void WebAppCatalog::leaveOut(const std::filesystem::path& file, const std::string& reason)
{
    std::string message = "Web app " + printable(file.filename().string()) + " left out: " + reason;
    std::fprintf(stderr, "VUXRemote: %s\n", message.c_str());
    // Taken only for the list, after the message has been formatted and printed.
    std::lock_guard locked(m_messagesLock);
    m_messages.push_back(std::move(message));
}

void WebAppCatalog::find()
{
    if (m_folder.empty())
        return;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop does not
    // start, or ends with the files found so far.
    for (std::filesystem::directory_iterator entry(m_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string extension = entry->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Kept apart from the loop's error, so that an entry whose kind cannot be read is skipped
        // without ending the search.
        std::error_code kindError;
        if (extension == ".zpk" && entry->is_regular_file(kindError))
            files.push_back(entry->path());
    }
    // Directory order is unspecified. Sorting makes it predictable which of two archives with the
    // same app name is kept: the first by path.
    std::sort(files.begin(), files.end());

    IPtr<FArchiveManager> manager = FArchiveManager::instance();
    if (!manager)
        return;
    for (const std::filesystem::path& file : files) {
        const std::u16string fileText = file.u16string();
        const FNPath containerPath(fileText.c_str(), FPath::kFile);
        IPtr<FResourceArchive> archive = FResourceArchive::openPath(&containerPath);
        if (!archive) {
            leaveOut(file, "it is no resource archive");
            continue;
        }
        // Added to the flags already set, before readManifest opens the first member.
        archive->setFlags(archive->getFlags() | FFileArchive::kOwnHandlePerEntry);
        std::string reason;
        const std::string bytes = readManifest(*archive, reason);
        // A successful read has at least one byte, so empty always means failure with a reason
        // set.
        if (bytes.empty()) {
            leaveOut(file, reason);
            continue;
        }
        rapidjson::Document manifest;
        // The iterative parser does not recurse, so deeply nested JSON cannot exhaust the call
        // stack.
        manifest.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
        if (manifest.HasParseError() || !manifest.IsObject()) {
            leaveOut(file, "its manifest.json is no JSON object");
            continue;
        }
        const auto name = manifest.FindMember("name");
        const auto startUrl = manifest.FindMember("start_url");
        if (name == manifest.MemberEnd() || !name->value.IsString() || startUrl == manifest.MemberEnd()
            || !startUrl->value.IsString()) {
            leaveOut(file, "its manifest lacks the texts \"name\" and \"start_url\"");
            continue;
        }
        WebApp app;
        app.name.assign(name->value.GetString(), name->value.GetStringLength());
        app.startUrl.assign(startUrl->value.GetString(), startUrl->value.GetStringLength());
        if (!isValidAppName(app.name)) {
            leaveOut(file,
                "its name \"" + printable(app.name) + "\" is not 1 to " + std::to_string(kMaxNameLength)
                    + " of A-Z a-z 0-9 . _ - (nor \".\" or \"..\")");
            continue;
        }
        // Letter case is ignored, so "Demo" and "demo" count as the same app and the later one is
        // left out.
        if (std::any_of(m_apps.begin(), m_apps.end(),
                [&app](const WebApp& found) { return equalWithoutCase(found.name, app.name); })) {
            leaveOut(file, "an app named \"" + app.name + "\" was found before");
            continue;
        }
        // Wrong or missing icons do not keep an app out; its list is just shorter or empty.
        app.icons = readIcons(manifest);
        const std::u16string name16 = asciiToUtf16(app.name);
        const std::u16string root = std::u16string(kScheme) + u"://" + name16;
        app.root = makeObject<FNPath>(root.c_str(), FPath::kFolder);
        // A key mounted already would keep its own archive and serve that under this app's name.
        if (manager->hasKeyInText(String((root + u"/").c_str()))) {
            leaveOut(file, "the name \"" + app.name + "\" is mounted already");
            continue;
        }
        if (!manager->mount(archive.get(), String(kScheme), String(name16.c_str()))) {
            leaveOut(file, "it cannot be mounted");
            continue;
        }
        // Set only after mounting succeeded: the destructor unmounts the archive of each listed
        // app.
        app.archive = archive;
        m_apps.push_back(std::move(app));
    }
}

} // namespace RemoteVUX
