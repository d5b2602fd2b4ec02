/*
 * Gathers what serving a file needs besides its bytes: the kind of a path, its MIME type, its
 * modification date, a folder's listing and short answers without a body. Paths come in two sorts,
 * on disk and inside a mounted archive, and the functions that look at folders branch on that
 * first. Both ways to a modification date end in httpDateOfUnixTime, from a descriptor directly or
 * from a path through local time. What is remembered between calls is kept per thread, so it needs
 * no lock.
 */
#include "net/http/detail/FileAnswers.h"

#include "core/text/String.h"
#include "files/archives/FArchiveManager.h"
#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FFileType.h"
#include "net/http/IFileRequestModifier.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IResponse.h"
#include "net/http/detail/RequestPath.h"
#include "net/urls/FUrl.h"
#include "net/urls/detail/Utf8Text.h"
#include "objects/CmDate.h"
#include "objects/CmString.h"
#include "objects/CmTime.h"
#include "objects/HttpDate.h"
#include "platform/LocalTimeZone.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <unordered_map>

namespace Net::detail {

namespace {

// An archive walks a folder whose whole text is the folder text ("zpk://app/sub/"); the disk walks
// a native one.
IPtr<FFileIterator> folderIterator(FFileSystem& fileSystem, FPath& folder)
{
    if (!FArchiveManager::isArchiveUrl(&folder))
        return fileSystem.createIterator(&folder, false);
    String text;
    folder.getFullPath(text);
    if (!text.endsWith(ConstString(u"/")))
        text.append(u"/");
    auto portable = makeObject<FPath>(u"", text.text16(), FPath::kFolder);
    return fileSystem.createIterator(portable.get(), false);
}

} // namespace

std::int32_t answerNow(HTTP::IRequest& request, HTTP::IResponse& response, std::int32_t status, const char* reason)
{
    response.setVersion(request.getVersion());
    response.setStatus(status);
    response.setReason(reason);
    response.setConnectionClose();
    // An explicit zero tells the client that no body follows.
    response.getHeader().setContentLength(0);
    return response.send();
}

std::optional<std::int16_t> findPathKind(FPath& path)
{
    FNFileSystem& fileSystem = nativeFileSystem();
    if (!FArchiveManager::isArchiveUrl(&path)) {
        // Clears the kind the caller guessed, so that it is not mistaken for the result of the
        // lookup.
        path.setKind(-1);
        if (!fileSystem.updatePathKind(path))
            return std::nullopt;
        return path.getKind();
    }
    // The archive's root, however its text splits into folder and name.
    String fullText;
    path.getFullPath(fullText);
    if (!fullText.endsWith(ConstString(u"/")))
        fullText.append(u"/");
    // Rebuilt as a folder with the whole text in one piece, so the test for the root does not
    // depend on how the caller's path was split.
    auto asFolder = makeObject<FPath>(u"", fullText.text16(), FPath::kFolder);
    const IPtr<FPath> inner = FArchiveManager::getInnerPath(asFolder.get());
    String innerText;
    if (inner)
        inner->getFullPath(innerText);
    // With no inner path the text stays empty and does not match, so the search goes on below.
    if (innerText.compare(ConstString(u"/")) == 0) {
        path.setKind(FPath::kFolder);
        return FPath::kFolder;
    }
    // An archive answers existence by name only: the kind is the one its folder lists.
    if (!fileSystem.fileExists(&path))
        return std::nullopt;
    String folderText = path.getFolder();
    // Walks the parent folder until an entry bears the same name. If the folder gives no iterator,
    // the loop is skipped and the path counts as missing.
    IPtr<FFileIterator> entries = folderIterator(fileSystem, *makeObject<FPath>(folderText.text16(), FPath::kFolder));
    while (FPath* entry = entries ? entries->next() : nullptr) {
        if (entry->getName().compare(path.getName()) == 0) {
            path.setKind(entry->isFolder() ? FPath::kFolder : FPath::kFile);
            return path.getKind();
        }
    }
    return std::nullopt;
}

std::optional<std::int16_t> findDiskPathKind(const std::string& posixPath)
{
    struct stat status { };
    if (posixPath.empty() || ::lstat(posixPath.c_str(), &status) != 0)
        return std::nullopt;
    if (S_ISLNK(status.st_mode))
        return FPath::kLink;
    if (S_ISDIR(status.st_mode))
        return FPath::kFolder;
    if (S_ISREG(status.st_mode))
        return FPath::kFile;
    return std::nullopt;
}

std::string mimeTypeOf(FPath& path)
{
    String extension;
    if (!path.getExtension(extension))
        return {};
    // The registered web types use lower-case extensions: PHOTO.JPG is looked up as "jpg".
    extension.toLower();
    const FFileType* type = FFileType::findByExtension(extension.text16());
    return type ? utf8Of(type->getMimeType()) : std::string();
}

std::string httpDateOfUnixTime(std::time_t moment)
{
    thread_local std::time_t lastMoment = -1;
    thread_local std::string lastText;
    // The test for empty text matters for the moment -1, which equals the starting value before
    // anything was formatted.
    if (moment == lastMoment && !lastText.empty())
        return lastText;
    std::tm utc {};
    String text;
    // gmtime_r counts months from 0 and years from 1900: moment 0 gives month 0 and year 70,
    // passed on as 1 and 1970.
    if (!gmtime_r(&moment, &utc)
        || !formatHttpDate(
            CmDate(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900), CmTime(utc.tm_hour, utc.tm_min, utc.tm_sec), text))
        return {};
    // Stored only after formatting worked, so a failure leaves the last good pair in place.
    lastMoment = moment;
    lastText = text.text8();
    return lastText;
}

namespace {

std::string readLastModified(FFileSystem& fileSystem, FPath& path)
{
    CmTime modified;
    CmTime created;
    // A bare time of day has no date to place it on, so it counts as no answer.
    if (!fileSystem.getFileTimes(&path, modified, created) || modified.isTimeOfDay())
        return {};
    CmDate date;
    modified.getDate(date);
    // Placed through the platform's time zone, which every thread reads under one lock.
    const std::optional<std::int64_t> placed = Platform::getUnixTimeOfLocal({ date.getYear(), date.getMonth(),
        date.getDay(), modified.getHour(), modified.getMinute(), modified.getSecond() });
    return placed ? httpDateOfUnixTime(static_cast<std::time_t>(*placed)) : std::string();
}

} // namespace

std::string lastModifiedOf(FFileSystem& fileSystem, FPath& path)
{
    // Reading a file's times goes through the local time zone, which costs more than the rest of
    // a small answer: each thread keeps what it read for a second.
    using Clock = std::chrono::steady_clock;
    struct Known {
        std::string text;
        Clock::time_point readAt;
    };
    static constexpr std::size_t kMaxKnown = 256;
    thread_local std::unordered_map<std::string, Known> known;
    String fullPath;
    path.getFullPath(fullPath);
    // The file system's address is part of the key, as the same path text may name different files
    // in two file systems.
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&fileSystem)) + '|' + fullPath.text8();
    const Clock::time_point now = Clock::now();
    // A change to the file can therefore go unnoticed for up to a second. An empty result is kept
    // just as long.
    if (const auto found = known.find(key);
        found != known.end() && now - found->second.readAt < std::chrono::seconds(1))
        return found->second.text;
    std::string text = readLastModified(fileSystem, path);
    // Emptied as a whole at 256 entries, which bounds each thread's memory without tracking ages;
    // the paths still in use are simply read again.
    if (known.size() >= kMaxKnown)
        known.clear();
    known.insert_or_assign(std::move(key), Known { text, now });
    return text;
}

std::string lastModifiedOfOpenFile(int descriptor)
{
    struct stat status { };
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        return {};
    // Unix time already counts in UTC, so this way needs no time zone.
    return httpDateOfUnixTime(status.st_mtime);
}

std::optional<std::string> listingPage(FFileSystem& fileSystem, FPath& folder, const std::string& urlPath,
    bool listHidden, HTTP::IFileRequestModifier* modifier)
{
    IPtr<FFileIterator> entries = folderIterator(fileSystem, folder);
    if (!entries)
        return std::nullopt;
    std::string page = "<html><head><title>" + htmlEscaped(urlPath) + "</title>";
    if (modifier) {
        auto sheet = makeObject<CmString>();
        // The sheet is the owner's own text, written as given.
        if (modifier->getStyleSheet(static_cast<IString&>(*sheet)) == 0)
            page += "<style>" + utf8Of(*sheet) + "</style>";
    }
    page += "</head><body><div class=\"DirectoryListing\">";
    while (FPath* entry = entries->next()) {
        std::string name = utf8Of(entry->getName());
        if (name.empty())
            continue;
        // Hidden means a leading dot or an entry the file system marks as not visible; either is
        // enough.
        if (!listHidden && (name.front() == '.' || !entry->isVisible()))
            continue;
        const bool isFolder = entry->isFolder();
        if (isFolder)
            name += "/";
        page += isFolder ? "<div class=\"DirectorySubdirEntry\">" : "<div class=\"DirectoryFileEntry\">";
        // The link is URL-escaped first and then HTML-escaped for the attribute; the visible name
        // needs only the second.
        page += "<a href=\"" + htmlEscaped(FUrl::escape(name)) + "\">" + htmlEscaped(name) + "</a></div>";
    }
    page += "</div></body></html>";
    return page;
}

OpenFile::~OpenFile()
{
    static_cast<void>(m_fileSystem.closeStream(m_stream)); // a read-only file: nothing to report
}

} // namespace Net::detail
