/*
 * Saves a path's name, kind, folder text and file type and restores them, either as a binary
 * sequence or as named attributes. Both readers bring older folder texts to the present form,
 * widen the texts and then let completeFolderText add a missing slash. Flags and the volume
 * reference are not saved.
 */
#include "files/paths/FNPath.h"

#include "objects/StringRecord.h"

#include "core/streaming/FStreamer.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"

// The binary and attribute forms of native paths.

namespace {

constexpr std::int32_t kCurrentFormat = 2;
constexpr std::int32_t kBackslashFormat = 1;
// Format 0 held an int16, an int32, an int16 and 32 bytes where the folder text now stands.
constexpr std::int64_t kOldFormatBytes = 2 + 4 + 2 + 32;

void backslashesToSlashes(String& folder)
{
    static_cast<void>(folder.replaceChars(u"\\", u'/'));
}

} // namespace

bool FNPath::writeTo(IObjectArchive& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // The order is the stored form and must match readFrom. The format number follows the name and
    // file type, so those two parts are read before the format is known.
    return writeString(streamer, getName()) && peekFileType().writeTo(archive) && streamer.writeInt32(kCurrentFormat)
        && streamer.writeInt16(getKind()) && writeString(streamer, getFolder());
}

bool FNPath::readFrom(IObjectArchive& archive)
{
    FStreamer& streamer = archive.getStreamer();
    std::int32_t format = 0;
    std::int16_t kind = 0;
    // The fields are filled directly, so a failure here can leave the path partly overwritten.
    if (!readString(nameField(), streamer) || !fileTypeField().readFrom(archive) || !streamer.readInt32(format)
        || !streamer.readInt16(kind))
        return false;
    setKind(kind);
    // Format 0 supplies no folder text, and the previous one must not survive the read.
    folderField().assign(u"");
    bool read = true;
    if (format == kCurrentFormat || format == kBackslashFormat) {
        read = readString(folderField(), streamer);
        if (format == kBackslashFormat)
            backslashesToSlashes(folderField());
    } else if (format == 0) {
        // Skips 40 bytes, so that whatever follows in the stream is read from its proper place.
        read = streamer.discard(kOldFormatBytes);
    }
    // Texts stored as 8-bit come back wide, like every path text.
    static_cast<void>(nameField().convertTo16Bit()); // widening cannot lose characters
    static_cast<void>(folderField().convertTo16Bit()); // widening cannot lose characters
    // Must follow the slash conversion, because it looks for "/": with a name present, "a\b"
    // becomes "a/b" and then "a/b/".
    completeFolderText();
    return read;
}

bool FNPath::storeAttributes(IAttributeSet& attributes) const
{
    if (!getName().isEmpty() && !attributes.setText("Name", getName()))
        return false;
    if (!getFolder().isEmpty() && !attributes.setText("Path", getFolder()))
        return false;
    // Default values are left out, as are empty texts above; restoreAttributes puts the same
    // defaults back for missing keys.
    if (getKind() != kFile && !attributes.setInt("Type", getKind(), 0))
        return false;
    if (!isFolder() && peekFileType().isSet() && !attributes.storeObject("FileType", peekFileType()))
        return false;
    // Written even for an otherwise empty path, since a missing "PathType" is read as the
    // backslash format.
    return attributes.setInt("PathType", kCurrentFormat, 0);
}

bool FNPath::restoreAttributes(IAttributeSet& attributes)
{
    if (!attributes.getText("Name", nameField()))
        nameField().assign(u"");
    if (!attributes.getText("Path", folderField()))
        folderField().assign(u"");
    std::int64_t kind = kFile;
    static_cast<void>(attributes.getInt("Type", kind));
    // The range is checked on the 64-bit value before narrowing, so a large number cannot wrap
    // into a valid kind; what lies outside becomes a file.
    setKind(kind >= kFile && kind <= kPackage ? std::int16_t(kind) : kFile);
    if (!isFolder())
        static_cast<void>(attributes.restoreObject("FileType", fileTypeField()));
    std::int64_t pathType = kBackslashFormat;
    static_cast<void>(attributes.getInt("PathType", pathType));
    if (pathType == kBackslashFormat)
        backslashesToSlashes(folderField());
    static_cast<void>(nameField().convertTo16Bit()); // widening cannot lose characters
    static_cast<void>(folderField().convertTo16Bit()); // widening cannot lose characters
    completeFolderText();
    return true;
}
