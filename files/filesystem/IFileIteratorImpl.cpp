/*
 * Lets components walk native folders: queryInterface hands out the member view, whose methods
 * work on the iterator kept in the owner. Without a successful open, next gives null and rewind
 * kNotInitialized.
 */
#include "files/filesystem/IFileIteratorImpl.h"

#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FPath.h"

const MetaClass IFileIteratorImpl::kMetaClass("IFileIteratorImpl", nullptr, nullptr, &CmObject::kMetaClass);

IFileIteratorImpl::IFileIteratorImpl()
    : m_view(*this)
{ }

ResultCode IFileIteratorImpl::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, IFileIterator::iid)) {
        // Counted on the owner, because the view is its member and lives just as long.
        addRef();
        *object = static_cast<IFileIterator*>(&m_view);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

IPtr<CmObject> IFileIteratorImpl::clone() const
{
    // The clone starts closed; folder and position do not carry over.
    return makeObject<IFileIteratorImpl>();
}

ResultCode IFileIteratorImpl::View::open(FUnknown* folder, bool resolveAliases)
{
    auto* path = static_cast<FPath*>(castObject(folder, FPath::kClassName));
    if (!path)
        return kInvalidArgument;
    // Replaces any earlier walk, so a failed second open leaves the object not open.
    m_owner.m_iterator = nativeFileSystem().createIterator(path, resolveAliases);
    return m_owner.m_iterator ? kResultOk : kOperationFailed;
}

IPath2* IFileIteratorImpl::View::next()
{
    FPath* entry = m_owner.m_iterator ? m_owner.m_iterator->next() : nullptr;
    return entry ? entry->asPath2() : nullptr;
}

ResultCode IFileIteratorImpl::View::rewind()
{
    if (!m_owner.m_iterator)
        return kNotInitialized;
    m_owner.m_iterator->rewind();
    return kResultOk;
}
