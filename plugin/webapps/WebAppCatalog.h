#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class FPath;
class FResourceArchive;

namespace RemoteVUX {

// One icon a web app's manifest names.
struct IconDef {
    std::string src;
    // Empty when the manifest gives none.
    std::string type;
    std::string sizes;
    double density = 1.0;
};

// One web app: a resource archive with "manifest.json" at its top, mounted as "zpk://" + name.
struct WebApp {
    // "zpk://" + name, the folder its files are served from.
    IPtr<FPath> root;
    std::string name;
    std::string startUrl;
    std::vector<IconDef> icons;
    IPtr<FResourceArchive> archive;
};

// The web apps of one folder (not its sub-folders): every resource archive ("*.zpk") whose
// manifest is sound, in the order of the file names' bytes, each mounted under the scheme "zpk"
// and its name. The folder is read on the first call of apps(); later calls answer the same list.
//
// A sound manifest is a JSON object of at most kMaxManifestBytes whose "name" is a string of 1 to
// kMaxNameLength characters from [A-Za-z0-9._-], neither "." nor "..", not the name of an app
// found before (names compare without case, as their mounts do), and whose "start_url" is a
// string. "icons", when an array, gives one IconDef per element whose "density" (a string holding
// a number), "sizes" and "src" are strings ("type" optional); other elements are left out.
// Any other archive is left out with one line on standard error, also kept in messages(); the
// others are still served.
//
// The mounts are undone when the catalog goes.
//
// Threads: apps() from any thread; the first call reads the folder and the others wait for it.
class WebAppCatalog : public FObject {
    DECLARE_FOBJECT_CLASS(WebAppCatalog, FObject, "WebAppCatalog")

    static constexpr const char16_t* kScheme = u"zpk";
    static constexpr const char* kManifestName = "manifest.json";
    static constexpr std::int64_t kMaxManifestBytes = 64 * 1024;
    static constexpr std::size_t kMaxNameLength = 64;

    // Over the folder; nothing is read yet. An empty path finds no apps.
    explicit WebAppCatalog(std::filesystem::path folder);
    ~WebAppCatalog() override;

    // The module's catalog, over its bundle's "Contents/Resources"; released when the module
    // unloads. Borrowed; null after unload.
    [[nodiscard]] static WebAppCatalog* moduleCatalog();

    // The apps, found on the first call.
    [[nodiscard]] const std::vector<WebApp>& apps();
    // Why archives were left out, one line each (after apps()).
    [[nodiscard]] std::vector<std::string> messages() const;

    // The name a manifest may give an app.
    [[nodiscard]] static bool isValidAppName(const std::string& name);

private:
    void find();
    void leaveOut(const std::filesystem::path& file, const std::string& reason);

    std::filesystem::path m_folder;
    std::once_flag m_found;
    std::vector<WebApp> m_apps;
    mutable std::mutex m_messagesLock;
    std::vector<std::string> m_messages;

    static inline std::atomic<WebAppCatalog*> s_moduleCatalog { nullptr };
};

} // namespace RemoteVUX
