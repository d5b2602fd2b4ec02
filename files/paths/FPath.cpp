/*
 * Keeps a path as a folder text and a name whose plain concatenation is the full text, which is
 * why a folder text before a name has to end in "/". setFullPath splits a text into the two, and
 * descend and ascend move names between them. Comparison and hashing work on the joined text, with
 * kind and file type left out. Derived classes change the behaviour through virtual methods such
 * as isRootText and isCaseSensitive. The file type is worked out when getFileType first needs it.
 */
#include "files/paths/FPath.h"

#include "files/paths/FileTypeRecord.h"
#include "files/paths/PathText.h"

const MetaClass FPath::kMetaClass("FPath", &createCmObject<FPath>, nullptr, &CmObject::kMetaClass);

namespace {

bool endsWithSlash(const String& text)
{
    return text.length() > 0 && text.isCharAt(text.length() - 1, u'/');
}

void removeLast(String& text)
{
    text.remove(text.length() - 1, 1);
}

} // namespace

FPath::FPath() = default;

FPath::FPath(const char16_t* fullText, std::int16_t kind)
{
    // During construction a virtual call reaches FPath's own version, never a derived one, so
    // derived constructors have to parse their text themselves.
    FPath::setFullPath(fullText, kind);
}

FPath::FPath(const char16_t* name, const char16_t* folder, std::int16_t kind)
    : m_kind(kind)
{
    m_name.assign(name ? name : u"");
    m_folder.assign(folder ? folder : u"");
}

FPath::FPath(const char16_t* name, const FPath& parent, std::int16_t kind)
    : m_kind(kind)
    , m_folder(parent.m_folder)
{
    m_name.assign(name ? name : u"");
    // A parent that is not a folder contributes its folder text alone, which makes the new path
    // its sibling.
    if (parent.isFolder())
        m_folder.append(parent.m_name).append(u'/');
}

FPath::FPath(IPath2* other)
{
    if (!other)
        return;
    std::int32_t kind = kFile;
    char16_t text[IPath2::kTextCapacity] = {};
    FileTypeRecord record;
    // The path stays empty unless both calls succeed. The file type is asked for separately and
    // may arrive without a text.
    if (other->getPathType(&kind) == kResultOk && other->getFullPath(text) == kResultOk)
        FPath::setFullPath(text, std::int16_t(kind));
    if (other->getFileType(&record) == kResultOk)
        m_fileType.fromRecord(record);
}

FPath::FPath(const FPath& other)
    : CmObject()
{
    // The CmObject part is built afresh; assign carries over just the path's own fields.
    assign(other);
}

void FPath::assign(const FPath& other)
{
    if (&other == this)
        return;
    m_name = other.m_name;
    m_folder = other.m_folder;
    m_kind = other.m_kind;
    m_flags = other.m_flags;
    m_fileType.assign(other.m_fileType);
}

ResultCode FPath::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, IPath2::pathIid) || iidEqual(iid, IPath2::iid)) {
        // The caller receives a reference of its own. The interface is a member of this object, so
        // the pointer is valid only while the path lives.
        addRef();
        *object = static_cast<IPath2*>(&m_interface);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

void FPath::setName(const char16_t* name)
{
    m_name.assign(name ? name : u"");
}

void FPath::setFolder(const char16_t* folder)
{
    m_folder.assign(folder ? folder : u"");
    if (!m_folder.isEmpty() && !endsWithSlash(m_folder))
        m_folder.append(u'/');
}

void FPath::getFullPath(String& text) const
{
    text = m_folder;
    text.append(m_name);
}

void FPath::setFullPath(const char16_t* text, std::int16_t kind)
{
    m_kind = kind;
    m_folder.assign(text ? text : u"");
    if (isRootText(m_folder)) {
        m_kind = kFolder;
        return;
    }
    if (m_folder.isEmpty())
        return;
    // A trailing slash would leave nothing after the last "/" for the name: "/a/b/" is cut to
    // "/a/b" and then split into "/a/" and "b".
    if (endsWithSlash(m_folder))
        removeLast(m_folder);
    const std::int32_t slash = m_folder.findPrev(-1, u'/');
    if (slash < 0)
        return;
    m_name.assign(u"");
    static_cast<void>(m_folder.extract(m_name, slash + 1));
    while (m_name.isCharAt(0, u'/'))
        m_name.remove(0, 1);
    m_folder.remove(slash + 1);
}

bool FPath::findExtension(std::int32_t& dotIndex, bool useFileType) const
{
    dotIndex = m_name.findPrev(-1, u'.');
    // A dot at the very start, as in ".profile", does not begin an extension, and -1 means there
    // is no dot.
    if (dotIndex <= 0)
        return false;
    // Without a type to check against, a space after the last dot rules out an extension: "Vol. 2"
    // has none, while "My file.txt" has "txt".
    if (!useFileType || !m_fileType.isSet())
        return m_name.findPrev(-1, u' ') < dotIndex;
    // With a type set, the text after the dot must be one of its two extensions in any case;
    // another ending is treated as part of the name.
    const ConstString extension(m_name, dotIndex + 1);
    return extension.compare(m_fileType.getDosExtension(), CaseMode::Insensitive) == 0
        || extension.compare(m_fileType.getUnixExtension(), CaseMode::Insensitive) == 0;
}

bool FPath::getExtension(String& extension) const
{
    std::int32_t dotIndex = 0;
    if (!findExtension(dotIndex, true))
        return false;
    // Emptied first, because a name ending in a dot can answer true with nothing to extract.
    extension.assign(u"");
    static_cast<void>(m_name.extract(extension, dotIndex + 1));
    return true;
}

bool FPath::getNameWithoutExtension(String& stem, bool useFileType) const
{
    stem = m_name;
    std::int32_t dotIndex = 0;
    if (findExtension(dotIndex, useFileType))
        stem.remove(dotIndex);
    return true;
}

bool FPath::makeUnique(const IUniqueFilenameAlgorithm*)
{
    return false;
}

void FPath::setFileType(const FFileType& type)
{
    m_fileType.assign(type);
}

void FPath::addTypeExtension(bool) { }

void FPath::determineFileType(bool)
{
    String extension;
    if (!getExtension(extension))
        extension.assign(u"???");
    m_fileType.setDosExtension(extension.text16());
    m_fileType.setUnixExtension(extension.text16());
}

FFileType& FPath::getFileType()
{
    // A folder gets just a display name, which does not make its type count as set. For other
    // kinds an unset type is determined here, with content allowed, so in a derived class this
    // call may read the disk.
    if (isFolder()) {
        if (m_fileType.getName().isEmpty())
            m_fileType.setName(u"Directory");
    } else if (!m_fileType.isSet()) {
        determineFileType(true);
    }
    return m_fileType;
}

void FPath::descend(const char16_t* name, std::int16_t kind)
{
    // From folder text "/a/" and name "b", descending to "c" gives "/a/b/" and "c". At the root
    // the name is empty and the folder text stays "/". An empty folder text becomes "/" too.
    if (!endsWithSlash(m_folder))
        m_folder.append(u'/');
    if (!m_name.isEmpty())
        m_folder.append(m_name).append(u'/');
    m_name.assign(name ? name : u"");
    m_kind = kind;
}

bool FPath::ascend()
{
    // Set before the checks, so the path is a folder even when false is answered.
    m_kind = kFolder;
    if (isRootText(m_folder)) {
        // Folder text "/" with a name moves up to the root itself; without a name the path is
        // already there and cannot go higher.
        if (m_name.isEmpty())
            return false;
        m_name.assign(u"");
        if (endsWithSlash(m_folder) && !m_folder.isCharAt(0, u'/'))
            removeLast(m_folder);
        return true;
    }
    if (m_folder.isEmpty())
        return false;
    while (endsWithSlash(m_folder))
        removeLast(m_folder);
    const std::int32_t slash = m_folder.findPrev(-1, u'/');
    if (slash < 0)
        return false;
    // The last folder becomes the name: "/a/b/" and "c" turn into "/a/" and "b".
    m_name.assign(u"");
    static_cast<void>(m_folder.extract(m_name, slash + 1));
    m_folder.remove(slash + 1);
    return true;
}

bool FPath::isRoot() const
{
    // The joined text is tested, since "/a" also has the folder text "/" without being the root.
    String full;
    getFullPath(full);
    return isRootText(full);
}

bool FPath::isAbsolute() const
{
    return m_folder.isEmpty() || m_folder.isCharAt(0, u'/');
}

bool FPath::isDescendantOf(const FPath& other) const
{
    String mine;
    String theirs;
    getFullPath(mine);
    other.getFullPath(theirs);
    const std::int32_t count = theirs.length();
    // An equal or shorter text cannot lie below the other, and paths with different case rules are
    // not related.
    if (count == 0 || count >= mine.length() || isCaseSensitive() != other.isCaseSensitive())
        return false;
    const CaseMode mode = isCaseSensitive() ? CaseMode::Sensitive : CaseMode::Insensitive;
    if (mine.compare(theirs, count, mode) != 0)
        return false;
    // The common part must end at a folder boundary: "/a/b" is below "/a", but "/ab" is not. The
    // first test covers a parent text that itself ends in "/", such as the root.
    return mine.isCharAt(count - 1, u'/') || mine.isCharAt(count, u'/');
}

bool FPath::isRootText(const ConstString& text) const
{
    return text.length() == 1 && text.isCharAt(0, u'/');
}

bool FPath::isEqual(const CmObject* other) const
{
    return other && other->isTypeOf(FPath::kClassName) && compare(other) == 0;
}

std::int32_t FPath::compare(const CmObject* other) const
{
    // Here -1 means not comparable rather than smaller, so it is no basis for sorting mixed
    // objects.
    if (!other || !other->isTypeOf(FPath::kClassName))
        return -1;
    String mine;
    String theirs;
    getFullPath(mine);
    static_cast<const FPath*>(other)->getFullPath(theirs);
    return PathText::compare(mine, theirs, -1, isCaseSensitive() ? CaseMode::Sensitive : CaseMode::Insensitive);
}

std::uint32_t FPath::hash(std::uint32_t tableSize) const
{
    // Avoids a remainder by zero below.
    if (tableSize == 0)
        return 0;
    std::uint64_t value = 0;
    for (const String* text : { &m_folder, &m_name }) {
        String wide(*text);
        const char16_t* units = wide.text16();
        // Reducing at each unit keeps the value below the table size, so the product fits 64 bits.
        // For "/a" and size 100, 47 is followed by 47 * 64 + 97 = 3105, which leaves 5.
        for (std::int32_t index = 0; index < wide.length(); ++index)
            value = (value * 64 + units[index]) % tableSize;
    }
    return std::uint32_t(value);
}

bool FPath::readFrom(IObjectArchive&)
{
    return false;
}

bool FPath::writeTo(IObjectArchive&) const
{
    return false;
}

IPtr<CmObject> FPath::clone() const
{
    return makeObject<FPath>(*this);
}

void FPath::setFullPathFromInterface(const char16_t* text, std::int32_t kind)
{
    // A kind out of range becomes a file. The call is virtual, so a derived class still parses the
    // text by its own rules.
    setFullPath(text, kind >= kFile && kind <= kPackage ? std::int16_t(kind) : kFile);
}
