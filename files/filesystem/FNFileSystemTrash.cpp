#include "files/filesystem/FNFileSystem.h"

#include "files/paths/FFileType.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "objects/CmTime.h"
#include "platform/ApplicationDataFolders.h"
#include "platform/LocalTimeZone.h"
#include "platform/NativeFiles.h"

#include <cerrno>
#include <cstdio>

// The user's trash in the freedesktop.org layout: the item goes to Trash/files/NAME and its
// original place and deletion time to Trash/info/NAME.trashinfo, which is made first and
// exclusively, so two items never claim one name.

namespace {

// The path as a trash record writes it: bytes outside the unreserved set and "/" percent-escaped.
std::string escapedPath(const std::string& path)
{
    static const char* digits = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char byte : path) {
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~';
        if (plain) {
            escaped.push_back(char(byte));
        } else {
            escaped.push_back('%');
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 0x0F]);
        }
    }
    return escaped;
}

// Claims the name in the trash by making its information record: 0, EEXIST when the name is
// taken, another errno value when the record cannot be written.
int writeTrashInfo(const std::string& infoPath, const std::string& originalPath)
{
    const Platform::CivilTime now = Platform::getCurrentLocalTime();
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", now.year, now.month, now.day, now.hour,
        now.minute, now.second);
    const std::string record = "[Trash Info]\nPath=" + escapedPath(originalPath) + "\nDeletionDate=" + date + "\n";
    return Platform::writeNewFile(infoPath.c_str(), record, 0600);
}

// Moves the item into the trash under the name: 0, EEXIST when the name is taken there, or the
// errno value of the failure.
int moveIntoTrash(const std::string& trash, const std::string& posix, const std::string& name)
{
    const std::string infoPath = trash + "info/" + name + ".trashinfo";
    if (const int error = writeTrashInfo(infoPath, posix); error != 0)
        return error;
    const int error = Platform::renameWithoutReplacing(posix.c_str(), (trash + "files/" + name).c_str());
    if (error != 0)
        static_cast<void>(Platform::removeFile(infoPath.c_str())); // the move's error is the one reported
    return error;
}

// "stem hour-minute-second.extension" from the local time of day now.
String clashFreeName(const String& name)
{
    CmTime now;
    now.setCurrentTimeOfDay();
    const std::int32_t dot = name.findPrev(-1, u'.');
    String stem(name);
    String extension;
    if (dot >= 0) {
        extension.assign(name).remove(0, dot);
        stem.remove(dot);
    }
    String suffix;
    suffix.format(" %d-%d-%d", now.getHour(), now.getMinute(), now.getSecond());
    return stem.append(suffix).append(extension);
}

} // namespace

bool FNFileSystem::moveToTrash(FPath* path)
{
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    if (posix.empty() || !Platform::examineItem(posix.c_str(), Platform::Links::Examine))
        return false;
    const std::string trash = Platform::trashFolder();
    if (trash.empty())
        return false;
    // The item keeps its own name where it is: only its name in the trash differs. A name taken
    // with the time of day too (the same name trashed twice within a second) gets it once more;
    // each try lengthens the name, so the system's limit on names ends the search.
    String name(native->getName());
    int error = EEXIST;
    for (bool first = true; error == EEXIST; first = false) {
        if (!first)
            name = clashFreeName(name);
        String bytes(name);
        error = bytes.convertTo8Bit(CodePage::UTF8) ? moveIntoTrash(trash, posix, bytes.text8()) : EINVAL;
    }
    if (error != 0)
        return false;
    notifyChange(FileSystemChange::Kind::Deleted, native.get(), nullptr);
    return true;
}

bool FNFileSystem::changeFileType(FPath* path, const FFileType& type)
{
    if (!path)
        return true;
    IPtr<CmObject> previous = path->clone();
    path->setFileType(type);
    path->addTypeExtension(true);
    static_cast<void>(renameFile(static_cast<FPath*>(previous.get()), String(path->getName()).text16()));
    return true;
}
