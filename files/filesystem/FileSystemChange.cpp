/*
 * A change has no setters: it stores its kind and references to the paths given, and a clone
 * refers to the same path objects.
 */
#include "files/filesystem/FileSystemChange.h"

const MetaClass FileSystemChange::kMetaClass(
    "FileSystemChange", &createCmObject<FileSystemChange>, nullptr, &CmObject::kMetaClass);

FileSystemChange::FileSystemChange(Kind kind, FNPath* subject, FNPath* path, FNPath* otherPath)
    : m_kind(kind)
    , m_subject(subject)
    , m_path(path)
    , m_otherPath(otherPath)
{ }

IPtr<CmObject> FileSystemChange::clone() const
{
    return makeObject<FileSystemChange>(m_kind, m_subject.get(), m_path.get(), m_otherPath.get());
}
