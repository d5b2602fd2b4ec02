/*
 * Splits POSIX texts into a folder text ending in "/" and a name, and joins them again as UTF-8
 * for the system. Text from callers goes through setPosixPath, which tidies it, while
 * setSystemPath keeps the system's own spelling. The disk queries here start from getPosixText,
 * where an empty answer means the path cannot be handed to the system. The kind is set before the
 * text is parsed, because a root text overrides it with folder.
 */
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "platform/NativeFiles.h"

#include <algorithm>
#include <array>

const MetaClass FNPath::kMetaClass("FNPath", &createCmObject<FNPath>, nullptr, &FPath::kMetaClass);

namespace {

// The class registry makes native paths for the path interfaces' IDs.
FUnknown* createPathInterface()
{
    auto* path = new FNPath(FPath::kFile);
    return path->asPath2();
}

// Two records make the same object, one for each interface ID that FPath::queryInterface answers
// with the path interface.
const MetaClass pathRecord(nullptr, &createPathInterface, IPath2::pathIid.bytes());
const MetaClass path2Record(nullptr, &createPathInterface, IPath2::iid.bytes());

constexpr std::int32_t kLongestName = 1024;

// Bytes that are not valid UTF-8 are read in the system code page, so setPosixPath still gets a
// text where setSystemPath would refuse.
String utf16Of(const char* utf8)
{
    String text;
    if (!text.fromUtf8(utf8))
        text = String(utf8, CodePage::System);
    return text;
}

} // namespace

FNPath::FNPath(std::int16_t kind)
{
    setKind(kind);
}

FNPath::FNPath(const char16_t* posixText, std::int16_t kind)
{
    // Must come before the parsing: for "/" setPosixPath changes the kind to folder, and setting
    // it afterwards would undo that.
    setKind(kind);
    String utf8(posixText ? posixText : u"");
    if (utf8.convertTo8Bit(CodePage::UTF8))
        setPosixPath(utf8.text8());
}

FNPath::FNPath(const char16_t* name, const FPath& parent, std::int16_t kind)
    : FPath(name, u"", kind)
{
    String folder(parent.getFolder());
    folder.append(parent.getName()).append(u'/');
    folderField() = folder;
}

FNPath::FNPath(const FPath& base, const FPath& target)
{
    // When makeRelative refuses, the path simply stays as default constructed.
    static_cast<void>(makeRelative(base, target));
}

FNPath::FNPath(const FPath& other)
    : FPath(other)
{
    // The class is tested before the cast because a plain FPath has no volume reference; the
    // member then keeps its -1.
    if (other.isTypeOf(kClassName))
        m_volumeReference = static_cast<const FNPath&>(other).m_volumeReference;
}

FNPath::FNPath(const FNPath& other)
    : FPath(other)
    , m_volumeReference(other.m_volumeReference)
{ }

FNPath::FNPath(IPath2* other)
    : FPath(other)
{ }

void FNPath::assign(const FNPath& other)
{
    FPath::assign(other);
    m_volumeReference = other.m_volumeReference;
}

// For example, "c:\docs\a.txt" becomes "C:/docs/a.txt" and is split into folder text "C:/docs/"
// and name "a.txt". Except for a root text the kind is left alone, so a trailing "/" does not turn
// the path into a folder.
void FNPath::setPosixPath(const char* utf8)
{
    if (!utf8)
        return;
    String text = utf16Of(utf8);
    static_cast<void>(text.normalize(0)); // text that cannot be normalised stays as it is
    // Has to precede the steps below, which look for "/" alone.
    static_cast<void>(text.replaceChars(u"\\", u'/'));
    if (text.isCharAt(1, u':') && ConstString::isAlphaChar(text.charAt16(0)))
        text.toUpperAt(0);
    if (text.startsWith(ConstString(u"./")))
        text.remove(0, 2);
    // The length test keeps a lone "/" whole, so that it can still be recognised as the root.
    if (text.length() > 1 && text.isCharAt(text.length() - 1, u'/'))
        text.remove(text.length() - 1);
    if (isRootText(text)) {
        folderField() = text;
        nameField().assign(u"");
        setKind(kFolder);
        return;
    }
    // Without a slash the index is -1, so slash + 1 is 0: the whole text becomes the name and the
    // folder text ends up empty.
    const std::int32_t slash = text.findPrev(-1, u'/');
    nameField().assign(u"");
    static_cast<void>(text.extract(nameField(), slash + 1));
    folderField() = text;
    folderField().remove(slash + 1);
}

bool FNPath::setSystemPath(const char* utf8)
{
    String text;
    if (!utf8 || !*utf8 || !text.fromUtf8(utf8))
        return false;
    // Repeated trailing slashes go too, so "/a//" is split as "/a". What is left is either the
    // root or a text with at least one character after its last slash.
    while (text.length() > 1 && text.isCharAt(text.length() - 1, u'/'))
        text.remove(text.length() - 1);
    if (isRootText(text)) {
        folderField() = text;
        nameField().assign(u"");
        setKind(kFolder);
        return true;
    }
    const std::int32_t slash = text.findPrev(-1, u'/');
    nameField().assign(u"");
    if (!text.extract(nameField(), slash + 1))
        return false;
    folderField() = text;
    folderField().remove(slash + 1);
    return true;
}

std::int32_t FNPath::getPosixPath(char* buffer, std::int32_t size) const
{
    String full;
    getFullPath(full);
    // Written first, so that the failure paths below leave an empty text in the buffer.
    if (buffer && size > 0)
        buffer[0] = 0;
    if (full.length() >= kMaxPosixLength || !buffer || size <= 0)
        return full.length();
    String utf8(full);
    // The strict comparison leaves room for the terminator, which is copied along: 1023 bytes fit
    // a buffer of 1024, 1024 bytes do not. The answer is the same either way, so callers detect
    // failure by the empty buffer.
    if (utf8.convertTo8Bit(CodePage::UTF8) && utf8.length() < size)
        std::copy_n(utf8.text8(), utf8.length() + 1, buffer);
    return full.length();
}

std::string FNPath::getPosixText() const
{
    char buffer[kMaxPosixLength];
    getPosixPath(buffer, kMaxPosixLength);
    return buffer;
}

void FNPath::makeValid(char16_t replacement)
{
    static_cast<void>(cleanName(nameField(), replacement, true));
    static_cast<void>(cleanFolderText(folderField(), replacement));
}

bool FNPath::cleanName(String& name, char16_t replacement, bool trim)
{
    const String before(name);
    // Trimming comes before the cut, so surrounding white space does not use up the permitted
    // length.
    if (trim)
        static_cast<void>(name.trim(CharacterClass::WhiteSpace));
    if (name.length() > kLongestName)
        name.remove(kLongestName);
    static_cast<void>(name.convertTo16Bit()); // widening cannot lose characters
    static_cast<void>(name.replaceChars(u"/*?", replacement ? replacement : u'_'));
    return name.compare(before) != 0;
}

bool FNPath::cleanFolderText(String& folder, char16_t replacement)
{
    const String before(folder);
    static_cast<void>(folder.convertTo16Bit()); // widening cannot lose characters
    // The "/" is not replaced here as it is in cleanName, since it separates the folders. With
    // replacement 0, "a?b*" becomes "aSbx".
    if (replacement) {
        static_cast<void>(folder.replaceChars(u"?*", replacement));
    } else {
        static_cast<void>(folder.replaceChars(u"*", u'x'));
        static_cast<void>(folder.replaceChars(u"?", u'S'));
    }
    return folder.compare(before) != 0;
}

std::optional<std::int16_t> FNPath::findKindOnDisk() const
{
    using Platform::ItemStatus;
    const std::string posix = getPosixText();
    if (posix.empty())
        return std::nullopt;
    // The item is first examined without following links; following at once would report a link as
    // its target and find nothing for a dangling one.
    const std::optional<ItemStatus> link = Platform::examineItem(posix.c_str(), Platform::Links::Examine);
    if (link && link->kind == ItemStatus::Kind::Link)
        return kLink;
    const std::optional<ItemStatus> status = Platform::examineItem(posix.c_str(), Platform::Links::Follow);
    if (!status || (status->kind != ItemStatus::Kind::Folder && status->kind != ItemStatus::Kind::File))
        return std::nullopt;
    return status->kind == ItemStatus::Kind::Folder ? kFolder : kFile;
}

void FNPath::setFullPath(const char16_t* text, std::int16_t kind)
{
    setKind(kind);
    String utf8(text ? text : u"");
    if (utf8.convertTo8Bit(CodePage::UTF8))
        setPosixPath(utf8.text8());
}

void FNPath::setFullPathFromInterface(const char16_t* text, std::int32_t kind)
{
    if (kind >= 0) {
        FPath::setFullPathFromInterface(text, kind);
        return;
    }
    // The text must be in place before the disk is asked, because findKindOnDisk builds its query
    // from this path.
    setFullPath(text, -1);
    setKind(findKindOnDisk().value_or(kFile));
}

bool FNPath::isAbsolute() const
{
    // An empty folder text counts as relative here, unlike in FPath; makeRelative and
    // resolveRelative depend on this answer.
    return getFolder().isCharAt(0, u'/');
}

bool FNPath::isRootText(const ConstString& text) const
{
    return text.length() == 1 && text.isCharAt(0, u'/');
}

void FNPath::addTypeExtension(bool replace)
{
    const FFileType& type = peekFileType();
    const String& extension = type.getDosExtension();
    String present;
    if ((type.isSet() && getExtension(present)) || extension.isEmpty())
        return;
    String name(getName());
    // The file type is ignored here, so a foreign extension goes as well: with type extension
    // "txt", "a.doc" becomes "a.txt", and without replace "a.doc.txt".
    if (replace)
        static_cast<void>(getNameWithoutExtension(name, false));
    // The 1 stands for the dot. For "txt" the room is 1020 units; an extension longer than the
    // limit would make it negative, hence the max below.
    const std::int32_t room = kMaxPosixLength - 1 - extension.length();
    if (name.length() > room)
        name.remove(std::max(room, 0));
    name.append(u'.').append(extension);
    nameField() = name;
}

void FNPath::determineFileType(bool allowContent)
{
    // Cleared before getExtension runs, which would otherwise accept just the extensions of the
    // old type. A folder keeps the cleared type.
    fileTypeField().clear();
    if (getKind() == kFolder)
        return;
    String extension;
    const bool hasExtension = getExtension(extension);
    const FFileType* found = hasExtension ? FFileType::findByExtension(String(extension).text16()) : nullptr;
    if (!found && allowContent) {
        const std::string posix = getPosixText();
        int ignored = 0;
        const int descriptor = posix.empty() ? -1 : Platform::openDescriptor(posix.c_str(), false, false, &ignored);
        if (descriptor >= 0) {
            std::array<std::uint8_t, FFileType::kDetectBytes> bytes {};
            const std::int64_t read = Platform::readDescriptor(descriptor, bytes.data(), FFileType::kDetectBytes);
            static_cast<void>(Platform::closeDescriptor(descriptor)); // only read
            // A failed read gives a negative count, which is turned into 0 so that detect answers
            // null.
            found = FFileType::detect(bytes.data(), std::int32_t(std::max<std::int64_t>(read, 0)));
        }
    }
    if (found) {
        fileTypeField().assign(*found);
        return;
    }
    // The placeholder makes the type count as set, so getFileType does not open the file again on
    // its next call.
    if (!hasExtension)
        extension.assign(u"???");
    fileTypeField().setDosExtension(extension.text16());
    fileTypeField().setUnixExtension(extension.text16());
}

bool FNPath::isEqual(const CmObject* other) const
{
    // Kind and file type play no part; two native paths are equal when their full texts compare
    // equal.
    return other == this || (other && other->isTypeOf(kClassName) && compare(other) == 0);
}

IPtr<CmObject> FNPath::clone() const
{
    return makeObject<FNPath>(*this);
}

void FNPath::completeFolderText()
{
    // getFullPath joins folder text and name without adding anything, so a missing "/" would fuse
    // the last folder with the name.
    String& folder = folderField();
    if (!folder.isEmpty() && !folder.isCharAt(folder.length() - 1, u'/') && !getName().isEmpty())
        folder.append(u'/');
}
