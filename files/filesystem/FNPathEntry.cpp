/*
 * The path is copied on construction, so a clone shares neither path object, watch nor use count.
 */
#include "files/filesystem/FNPathEntry.h"

const MetaClass FNPathEntry::kMetaClass("FNPathEntry", nullptr, nullptr, &CmObject::kMetaClass);

FNPathEntry::FNPathEntry(const FPath& path)
    : m_path(makeObject<FNPath>(path))
{ }

IPtr<CmObject> FNPathEntry::clone() const
{
    return makeObject<FNPathEntry>(*m_path);
}
