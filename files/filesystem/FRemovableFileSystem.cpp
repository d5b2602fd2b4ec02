/*
 * A clone takes a snapshot of the stream count; later changes on either object stay separate.
 */
#include "files/filesystem/FRemovableFileSystem.h"

const MetaClass FRemovableFileSystem::kMetaClass("FRemovableFileSystem", nullptr, nullptr, &FFileSystem::kMetaClass);

IPtr<CmObject> FRemovableFileSystem::clone() const
{
    auto copy = makeObject<FRemovableFileSystem>();
    copy->m_openStreams = m_openStreams.load();
    return copy;
}
