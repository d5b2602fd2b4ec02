/*
 * Describes a file type by several optional identifiers and compares, converts and stores it. The
 * setters and the readers lower-case the extensions, and matches() relies on that because it
 * compares texts exactly. Component records and stored forms carry only some of the fields, so a
 * round trip through them loses the others.
 */
#include "files/paths/FFileType.h"

#include "files/paths/FileTypeRecord.h"
#include "objects/StringRecord.h"

#include "core/streaming/FStreamer.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"

#include <cstring>
#include <span>

const MetaClass FFileType::kMetaClass("FFileType", &createCmObject<FFileType>, nullptr, &CmObject::kMetaClass);

namespace {

void assignLowered(String& field, const char16_t* text)
{
    field.assign(text ? text : u"");
    field.toLower();
}

// Packs the low byte of up to four characters, first one highest, and pads with zeros: "TEXT"
// gives 0x54455854, "AB" gives 0x41420000. Null or empty text gives 0, which means no type is set.
std::uint32_t macTypeFromText(const char16_t* text)
{
    std::uint32_t code = 0;
    for (int index = 0; index < 4; ++index) {
        const char16_t character = text && *text ? *text++ : u'\0';
        code = (code << 8) | (character & 0xFFu);
    }
    return code;
}

// Two empty texts do not count as equal; otherwise types that both lack a field would match
// through it.
bool bothGivenAndEqual(const String& first, const String& second)
{
    return !first.isEmpty() && !second.isEmpty() && first.compare(second) == 0;
}

// A record from a component need not be terminated: never read past its field.
String textOfField(const char* field, std::size_t size)
{
    return String(field, CodePage::System, std::int32_t(strnlen(field, size)), false);
}

// An empty text is left out and counts as success, so only a failed write gives false.
bool storeTextIfGiven(IAttributeSet& attributes, const char* name, const String& text)
{
    return text.isEmpty() || attributes.setText(name, text);
}

} // namespace

FFileType::FFileType(const char16_t* name, const char16_t* macType, const char16_t* dosExtension,
    const char16_t* unixExtension, const char16_t* mimeType, const char16_t* typeIdentifier)
    : m_macType(macTypeFromText(macType))
{
    // Set through the setters so that null becomes empty and the identifiers are lowered; the name
    // keeps its case.
    setName(name);
    setDosExtension(dosExtension);
    setUnixExtension(unixExtension);
    setMimeType(mimeType);
    setTypeIdentifier(typeIdentifier);
}

FFileType::FFileType(std::uint32_t macType)
    : m_macType(macType)
{ }

// The base is default-constructed, not copied: only the file type's own fields pass to the new
// object.
FFileType::FFileType(const FFileType& other)
    : CmObject()
{
    assign(other);
}

FFileType& FFileType::operator=(const FFileType& other)
{
    assign(other);
    return *this;
}

void FFileType::setDosExtension(const char16_t* extension)
{
    assignLowered(m_dosExtension, extension);
}

void FFileType::setUnixExtension(const char16_t* extension)
{
    assignLowered(m_unixExtension, extension);
}

void FFileType::setMimeType(const char16_t* mimeType)
{
    assignLowered(m_mimeType, mimeType);
}

void FFileType::setTypeIdentifier(const char16_t* typeIdentifier)
{
    assignLowered(m_typeIdentifier, typeIdentifier);
}

void FFileType::setName(const char16_t* name)
{
    m_name.assign(name ? name : u"");
}

void FFileType::assign(const FFileType& other)
{
    if (&other == this)
        return;
    m_macType = other.m_macType;
    m_dosExtension = other.m_dosExtension;
    m_unixExtension = other.m_unixExtension;
    m_mimeType = other.m_mimeType;
    m_typeIdentifier = other.m_typeIdentifier;
    m_name = other.m_name;
}

void FFileType::clear()
{
    m_macType = 0;
    for (String* text : { &m_dosExtension, &m_unixExtension, &m_mimeType, &m_typeIdentifier, &m_name })
        text->assign(u"");
}

// The name is not counted: it is a label, and matches() does not look at it either.
bool FFileType::isSet() const
{
    return m_macType != 0 || !m_dosExtension.isEmpty() || !m_unixExtension.isEmpty() || !m_mimeType.isEmpty()
        || !m_typeIdentifier.isEmpty();
}

// One shared identifier is enough, even when others differ. The relation does not chain: A with
// extension "txt" matches B with "txt" and "text/plain", and B matches C with only "text/plain",
// yet A does not match C. A type with no identifier matches nothing, itself included.
bool FFileType::matches(const FFileType& other) const
{
    return bothGivenAndEqual(m_typeIdentifier, other.m_typeIdentifier)
        || bothGivenAndEqual(m_dosExtension, other.m_dosExtension) || (m_macType != 0 && m_macType == other.m_macType)
        || bothGivenAndEqual(m_unixExtension, other.m_unixExtension) || bothGivenAndEqual(m_mimeType, other.m_mimeType);
}

bool FFileType::matchesRecord(const FileTypeRecord& record) const
{
    // Going through a probe lowers the record's extension, so "TXT" matches a stored "txt". Just
    // the Mac type and the DOS extension can match, as a record fills no other identifier.
    FFileType probe;
    probe.fromRecord(record);
    return matches(probe);
}

void FFileType::fromRecord(const FileTypeRecord& record)
{
    // The record has no Unix extension, MIME type or type identifier; without clearing, those of
    // the earlier type would remain.
    clear();
    m_macType = record.macType;
    m_dosExtension = textOfField(record.dosExtension, sizeof record.dosExtension);
    m_dosExtension.toLower();
    m_name = textOfField(record.name, sizeof record.name);
}

void FFileType::toRecord(FileTypeRecord& record) const
{
    record.macType = m_macType;
    // Zeroed first so that no earlier text of the caller's record remains behind a shorter one.
    std::memset(record.dosExtension, 0, sizeof record.dosExtension);
    std::memset(record.name, 0, sizeof record.name);
    m_dosExtension.copyTo8(std::span(record.dosExtension));
    m_name.copyTo8(std::span(record.name));
}

bool FFileType::isEqual(const CmObject* other) const
{
    // The class check must come before the cast. Equality here means matches(), so names may
    // differ.
    return other && other->isTypeOf(kClassName) && matches(*static_cast<const FFileType*>(other));
}

bool FFileType::writeTo(IObjectArchive& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // The order is the stored format: Mac type, DOS extension, Unix extension, name. readFrom()
    // must read the same sequence. MIME type and type identifier are not written.
    return streamer.writeInt32(std::int32_t(m_macType)) && writeString(streamer, m_dosExtension)
        && writeString(streamer, m_unixExtension) && writeString(streamer, m_name);
}

bool FFileType::readFrom(IObjectArchive& archive)
{
    FStreamer& streamer = archive.getStreamer();
    std::int32_t macType = 0;
    // A failure here leaves the object unchanged; a failure in a later text returns false with the
    // Mac type already replaced.
    if (!streamer.readInt32(macType))
        return false;
    m_macType = std::uint32_t(macType);
    const bool textsRead
        = readString(m_dosExtension, streamer) && readString(m_unixExtension, streamer) && readString(m_name, streamer);
    // Stored texts come from elsewhere: keep the lower-case promise.
    m_dosExtension.toLower();
    m_unixExtension.toLower();
    return textsRead;
}

bool FFileType::storeAttributes(IAttributeSet& attributes) const
{
    // A zero Mac type is left out like the empty texts.
    if (m_macType != 0 && !attributes.setInt("MacType", m_macType, 0))
        return false;
    return storeTextIfGiven(attributes, "DosType", m_dosExtension)
        && storeTextIfGiven(attributes, "UnixType", m_unixExtension) && storeTextIfGiven(attributes, "Name", m_name);
}

bool FFileType::restoreAttributes(IAttributeSet& attributes)
{
    std::int64_t macType = 0;
    // Read into a local, so a missing attribute keeps the present Mac type. Absence is no error,
    // since storeAttributes() omits unset fields; the result is therefore true in every case.
    if (attributes.getInt("MacType", macType))
        m_macType = std::uint32_t(macType);
    if (attributes.getText("DosType", m_dosExtension))
        m_dosExtension.toLower();
    if (attributes.getText("UnixType", m_unixExtension))
        m_unixExtension.toLower();
    static_cast<void>(attributes.getText("Name", m_name));
    return true;
}

IPtr<CmObject> FFileType::clone() const
{
    return makeObject<FFileType>(*this);
}
