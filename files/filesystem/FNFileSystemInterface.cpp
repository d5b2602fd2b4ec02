/*
 * Lets callers that hold only interface pointers use the file system. View methods that work on an
 * existing path cast it to FNPath, refuse foreign objects with kInvalidArgument, pass the work to
 * m_owner and turn its answer into a result code. The dialog methods build one request in
 * askPathBrowser and hand the chosen paths back as interface views. createPath goes the other way
 * and turns text, including "file" URLs, into a new path. The registry records and queryInterface
 * lead to the one native file system, whose embedded view does the answering.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/environment/ApplicationEnvironment.h"
#include "files/environment/IPathBrowser.h"
#include "files/paths/FNPath.h"
#include "files/paths/PathText.h"
#include "files/streams/FStream.h"

#include "core/base/ClassFactory.h"
#include "core/base/OneTimeProcedure.h"
#include "core/text/String.h"
#include "objects/CmString.h"
#include "objects/CmTime.h"
#include "objects/UHostList.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

// IFileSystem3: the native file system for components and the host.

namespace {

FUnknown* createFileSystemView()
{
    return nativeFileSystem().asFileSystem3();
}

// The class registry hands out the process's file system by each ID of the family.
const MetaClass fileSystemRecord(nullptr, &createFileSystemView, IFileSystem::iid.bytes());
const MetaClass fileSystem2Record(nullptr, &createFileSystemView, IFileSystem2::iid.bytes());
const MetaClass fileSystem3Record(nullptr, &createFileSystemView, IFileSystem3::iid.bytes());

const OneTimeProcedure nativeFileSystemInit(
    OneTimeProcedure::Kind::Init, [] { return true; }, "FNFileSystem", 50);

// Only the low four bits of a caller's mode reach the owner: 0x12 is passed on as 2.
constexpr std::uint32_t kStreamModeBits = 0x0F;

// Stream pointers are passed here too: null converts to false and so becomes kResultFalse.
ResultCode resultOf(bool done)
{
    return done ? kResultOk : kResultFalse;
}

// Selection modes of the path browser.
enum class BrowseMode { OneFile = 0, SeveralFiles = 1, FileToSave = 2, Folder = 3 };

// A null title becomes an empty one. A start that is null or not an FNPath is no error; the
// request then simply has no start from the caller.
PathBrowser::Selection askPathBrowser(
    BrowseMode mode, const char16_t* title, std::vector<FFileType> types, FUnknown* start)
{
    PathBrowser::Request request;
    request.title = String(title ? title : u"");
    request.fileTypes = std::move(types);
    // A copy: the browser may keep its request beyond the caller's path.
    if (auto* native = castObject<FNPath>(start))
        request.start = makeObject<FNPath>(*native);
    // At most one of the three switches is set; OneFile is the mode that leaves all of them off.
    request.allowSeveral = mode == BrowseMode::SeveralFiles;
    request.forSaving = mode == BrowseMode::FileToSave;
    request.chooseFolders = mode == BrowseMode::Folder;
    return ApplicationEnvironment::instance().getPathBrowser()->select(request);
}

// The view of a new path, with the path's reference for the caller.
IPath2* handOut(IPtr<FNPath> path)
{
    return path ? path.take()->asPath2() : nullptr;
}

// An empty selection leaves *path untouched, so callers set it to null before they ask.
ResultCode firstChosen(const PathBrowser::Selection& chosen, IPath2** path)
{
    if (chosen.isEmpty())
        return kResultFalse;
    *path = handOut(*chosen.begin());
    return kResultOk;
}

// A count of zero or less gives an empty list and never reads records, which may then be null.
std::vector<FFileType> typesOf(const FileTypeRecord* records, std::int32_t count)
{
    std::vector<FFileType> types(std::size_t(std::max(count, 0)));
    for (std::size_t i = 0; i < types.size(); ++i)
        types[i].fromRecord(records[i]);
    return types;
}

// The reference that queryInterface adds is the caller's to release; it keeps the string alive
// after the local pointer is gone.
IString* newStringView(const String& text)
{
    auto string = makeObject<CmString>(text);
    IString* view = nullptr;
    static_cast<void>(string->queryInterface(IString::iid, reinterpret_cast<void**>(&view))); // CmString serves it
    return view;
}

// Both letter cases are accepted. The -1 for other characters matters to percentUnescaped, which
// tells a bad digit by its sign.
int hexValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

// The UTF-8 text with every "%" and two hexadecimal digits replaced by the byte they give; nothing
// when a "%" lacks its digits or a NUL byte comes out.
std::optional<std::string> percentUnescaped(std::string_view escaped)
{
    std::string plain;
    plain.reserve(escaped.size());
    for (std::size_t index = 0; index < escaped.size(); ++index) {
        if (escaped[index] != '%') {
            plain.push_back(escaped[index]);
            continue;
        }
        // Both digits must lie inside the text: in "a%20b" the "%" is at 1 and the digits at 2 and
        // 3 give 2 * 16 + 0 = 32, a space. A text ending in "%4" fails the bounds test, and the -1
        // in high keeps the second digit from being read.
        const int high = index + 2 < escaped.size() ? hexValue(escaped[index + 1]) : -1;
        const int low = high >= 0 ? hexValue(escaped[index + 2]) : -1;
        // A NUL has to be refused because posixTextOf passes the result on as a C string, which
        // would end there.
        if (low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        plain.push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits; the loop's own step then passes the "%".
        index += 2;
    }
    return plain;
}

// The text a path is made of: for a "file" URL ("file://" and the POSIX path, percent-escaped) the
// path, unescaped; for any other text (another URL too) the text as written. The file layer reads
// this itself, so the same text gives the same path whether or not a URL class is loaded. A path
// whose escapes give no UTF-8 text (a lone "%", a NUL, bytes that are not UTF-8) stays as written.
String posixTextOf(const char16_t* text)
{
    const String whole(text);
    const ConstString prefix(PathText::kFilePrefix);
    if (!whole.startsWith(prefix) || whole.length() == prefix.length())
        return whole;
    String escaped;
    static_cast<void>(whole.extract(escaped, prefix.length())); // the rest is there: the length was checked
    // The conversion changes the string in place, so it works on a copy and escaped stays
    // available as the fallback.
    String utf8(escaped);
    if (!utf8.convertTo8Bit(CodePage::UTF8))
        return escaped;
    const auto plain = percentUnescaped(std::string_view(utf8.text8(), std::size_t(utf8.length())));
    String path;
    // Bytes such as a lone %FF unescape well but are not UTF-8; fromUtf8 then fails and the still
    // escaped text, without its prefix, is used.
    if (!plain || !path.fromUtf8(plain->c_str()))
        return escaped;
    return path;
}

} // namespace

FNFileSystem::FNFileSystem() = default;

ResultCode FNFileSystem::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, IFileSystem3::iid) || iidEqual(iid, IFileSystem2::iid) || iidEqual(iid, IFileSystem::iid)) {
        // The view is a member of this object, so the reference is counted on the file system
        // itself, which must outlive every view pointer handed out. One pointer answers all three
        // interface IDs; other IDs go to the base class.
        addRef();
        *object = static_cast<IFileSystem3*>(&m_view);
        return kResultOk;
    }
    return FFileSystem::queryInterface(iid, object);
}

ResultCode FNFileSystem::View::createStream(FUnknown* path, std::uint32_t mode, IBStream** stream)
{
    auto* native = castObject<FNPath>(path);
    if (!native || !stream)
        return kInvalidArgument;
    // On failure *stream is set to null and the result is kResultFalse, so a caller may test
    // either one.
    FStream* made = m_owner.createStream(native, std::int32_t(mode & kStreamModeBits), nullptr);
    *stream = made;
    return resultOf(made);
}

ResultCode FNFileSystem::View::openStream(FUnknown* path, std::uint32_t mode, IBStream** stream)
{
    auto* native = castObject<FNPath>(path);
    if (!native || !stream)
        return kInvalidArgument;
    FStream* opened = m_owner.openStream(native, std::int32_t(mode & kStreamModeBits), nullptr);
    *stream = opened;
    return resultOf(opened);
}

ResultCode FNFileSystem::View::closeStream(FUnknown* stream)
{
    auto* given = castObject<FStream>(stream);
    if (!given)
        return kInvalidArgument;
    static_cast<void>(m_owner.closeStream(given)); // accepted whatever the close reports
    return kResultOk;
}

ResultCode FNFileSystem::View::remove(FUnknown* path)
{
    auto* native = castObject<FNPath>(path);
    if (!native)
        return kInvalidArgument;
    return resultOf(native->isFolder() ? m_owner.deleteFolder(native, true) : m_owner.deleteFile(native));
}

ResultCode FNFileSystem::View::exists(FUnknown* path, bool* exists)
{
    auto* native = castObject<FNPath>(path);
    if (!native)
        return kInvalidArgument;
    const bool found = m_owner.fileExists(native);
    // The output is optional, since the result code carries the same answer.
    if (exists)
        *exists = found;
    return resultOf(found);
}

ResultCode FNFileSystem::View::rename(FUnknown* path, const char16_t* newName)
{
    auto* native = castObject<FNPath>(path);
    if (!native || !newName)
        return kInvalidArgument;
    return resultOf(m_owner.renameFile(native, newName));
}

ResultCode FNFileSystem::View::move(FUnknown* source, FUnknown* destination, bool updateSource)
{
    auto* from = castObject<FNPath>(source);
    auto* to = castObject<FNPath>(destination);
    if (!from || !to)
        return kInvalidArgument;
    return resultOf(m_owner.moveFile(from, to, updateSource));
}

// The name is rewritten in the caller's own buffer, whose capacity is not passed in. The old
// length is therefore the upper bound: a name of 12 characters gets back at most 12, and the
// terminator lands at index 12 or before.
ResultCode FNFileSystem::View::makeValidName(char16_t* name)
{
    if (!name)
        return kInvalidArgument;
    String cleaned(name);
    const std::int32_t room = cleaned.length();
    static_cast<void>(m_owner.makeValidName(cleaned, 0, true)); // cleaning never grows the name
    const std::int32_t length = std::min(cleaned.length(), room);
    std::copy_n(cleaned.text16(), length, name);
    name[length] = 0;
    return kResultOk;
}

ResultCode FNFileSystem::View::createPath(const char16_t* text, IPath2** path)
{
    if (!text || !path)
        return kInvalidArgument;
    // The path is created as kFile whatever the text names; a caller that means a folder has to
    // take care of the kind itself.
    const String posix = posixTextOf(text);
    *path = handOut(makeObject<FNPath>(String(posix).text16(), FPath::kFile));
    return kResultOk;
}

ResultCode FNFileSystem::View::selectFile(bool save, const char16_t* title, const FileTypeRecord* type, IPath2** path)
{
    if (!path)
        return kInvalidArgument;
    *path = nullptr;
    // Without a type the count is 0, so the null pointer is never read and the dialog gets no file
    // types.
    return firstChosen(askPathBrowser(save ? BrowseMode::FileToSave : BrowseMode::OneFile, title,
                           typesOf(type, type ? 1 : 0), nullptr),
        path);
}

ResultCode FNFileSystem::View::folderExists(FUnknown* path)
{
    auto* native = castObject<FNPath>(path);
    if (!native)
        return kInvalidArgument;
    return resultOf(m_owner.folderExists(native));
}

ResultCode FNFileSystem::View::createFolder(FUnknown* path)
{
    auto* native = castObject<FNPath>(path);
    if (!native)
        return kInvalidArgument;
    return resultOf(m_owner.createFolder(native));
}

// A type that cannot be determined is reported as ID 0 together with kResultOk, so the result code
// alone does not show it.
ResultCode FNFileSystem::View::getVolumeFileSystemID(FUnknown* path, std::int32_t* id)
{
    auto* native = castObject<FNPath>(path);
    if (!native || !id)
        return kInvalidArgument;
    *id = m_owner.getVolumeFileSystemID(native);
    return kResultOk;
}

// The first argument is ignored: the dialog chooses folders for any value. Nothing chosen means a
// null *path and kResultFalse.
ResultCode FNFileSystem::View::selectWithStart(std::int32_t, const char16_t* title, FUnknown* start, IPath2** path)
{
    if (!path)
        return kInvalidArgument;
    *path = nullptr;
    return firstChosen(askPathBrowser(BrowseMode::Folder, title, {}, start), path);
}

ResultCode FNFileSystem::View::getFileTime(FUnknown* path, std::int32_t which, FUnknown* time)
{
    auto* native = castObject<FNPath>(path);
    auto* answer = castObject<CmTime>(time);
    // The selector is 1 for the modification time and 0 for the creation time; other values are
    // refused before the disk is asked.
    if (!native || !answer || (which != 0 && which != 1))
        return kInvalidArgument;
    CmTime modified;
    CmTime created;
    if (!m_owner.getFileTimes(native, modified, created))
        return kResultFalse;
    // The answer goes into the caller's own CmTime, which stays unchanged when the times cannot be
    // read.
    answer->setSeconds(which == 1 ? modified.getSeconds() : created.getSeconds());
    return kResultOk;
}

ResultCode FNFileSystem::View::browse(const char16_t* title, const FileTypeRecord* types, std::int32_t typeCount,
    FUnknown*, FUnknown* start, std::int32_t flags, IList** chosen)
{
    if (!types || !chosen || typeCount < 0)
        return kInvalidArgument;
    *chosen = nullptr;
    // Bit 4 is tested before bit 2, so flags 6 means saving, 2 means one file, and a value with
    // neither bit, such as 0, allows several.
    const BrowseMode mode = (flags & 4) ? BrowseMode::FileToSave
        : (flags & 2)                   ? BrowseMode::OneFile
                                        : BrowseMode::SeveralFiles;
    const PathBrowser::Selection selection = askPathBrowser(mode, title, typesOf(types, typeCount), start);
    if (selection.isEmpty())
        return kResultFalse;
    auto list = makeObject<UHostList>();
    for (const IPtr<FNPath>& path : selection) {
        // Modes other than SeveralFiles stop after the first path, so the list then has one entry
        // even if the browser returned more.
        list->add(path->asPath2());
        if (mode != BrowseMode::SeveralFiles)
            break;
    }
    *chosen = static_cast<IList*>(list.take());
    return kResultOk;
}

ResultCode FNFileSystem::View::getAttributes(FUnknown* path, std::int32_t* attributes)
{
    auto* native = castObject<FNPath>(path);
    if (!native || !attributes)
        return kInvalidArgument;
    // Existence is checked first so that a missing item gives kResultFalse instead of attributes.
    // For an existing one, 0 means visible and writable.
    if (!m_owner.fileExists(native) && !m_owner.folderExists(native))
        return kResultFalse;
    *attributes = (m_owner.isHidden(native) ? IFileSystem3::kHidden : 0)
        | (m_owner.isWritable(native) ? 0 : IFileSystem3::kReadOnly);
    return kResultOk;
}

// A type without a MIME text gives null and kResultFalse. Otherwise the caller receives a new
// string and has to release it.
ResultCode FNFileSystem::View::getMimeType(FUnknown* path, IString** type)
{
    auto* native = castObject<FNPath>(path);
    if (!native || !type)
        return kInvalidArgument;
    const String& mimeType = native->getFileType().getMimeType();
    *type = mimeType.isEmpty() ? nullptr : newStringView(mimeType);
    return resultOf(*type);
}

// Follows getMimeType in its outcome: null with kResultFalse when the file type has no identifier,
// else a string the caller owns.
ResultCode FNFileSystem::View::getTypeIdentifier(FUnknown* path, IString** identifier)
{
    auto* native = castObject<FNPath>(path);
    if (!native || !identifier)
        return kInvalidArgument;
    const String& typeIdentifier = native->getFileType().getTypeIdentifier();
    *identifier = typeIdentifier.isEmpty() ? nullptr : newStringView(typeIdentifier);
    return resultOf(*identifier);
}
