/*
 * Compares keys, builds the volume text and makes copies for one entry of the mount table.
 */
#include "files/archives/ArchiveEntry.h"

#include "files/archives/FArchiveManager.h"

const MetaClass ArchiveEntry::kMetaClass("ArchiveEntry", nullptr, nullptr, &CmObject::kMetaClass);

ArchiveEntry::ArchiveEntry(const String& scheme, const String& key, FFileSystem& fileSystem)
    : m_scheme(scheme)
    , m_key(key)
    , m_fileSystem(&fileSystem)
{ }

bool ArchiveEntry::matchesKey(const String& key) const
{
    // The entry's own scheme picks the comparison, as the caller passes only a key.
    const bool exact = m_scheme.compare(ConstString(FArchiveManager::kVfsScheme)) == 0;
    return m_key.compare(key, exact ? CaseMode::Sensitive : CaseMode::Insensitive) == 0;
}

String ArchiveEntry::getVolumeText() const
{
    String text(m_scheme);
    text.append(u"://");
    text.append(m_key);
    return text;
}

IPtr<CmObject> ArchiveEntry::clone() const
{
    auto copy = makeObject<ArchiveEntry>(m_scheme, m_key, *m_fileSystem);
    // The constructor leaves the count at 0, so it is carried over separately.
    copy->m_useCount = m_useCount;
    return copy;
}
