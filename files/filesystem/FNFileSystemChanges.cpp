#include "files/filesystem/FNFileSystem.h"

#include "files/filesystem/detail/Messaging.h"
#include "files/paths/FNPath.h"

#include <algorithm>

// Change notices of the native file system: posted from any thread, delivered to the change
// listeners on the main thread.

void FNFileSystem::notifyChange(FileSystemChange::Kind kind, FPath* path, FPath* otherPath)
{
    IPtr<IMessenger> messenger = Files::detail::Messaging::messenger();
    IPtr<IMessage2> message = messenger ? Files::detail::Messaging::newMessage(FileSystemChange::kMessageID) : nullptr;
    if (!message)
        return;
    auto nativeCopy = [](FPath* given) -> IPtr<FNPath> {
        if (!given)
            return {};
        IPtr<CmObject> copy = given->clone();
        return copy && copy->isTypeOf(FNPath::kClassName) ? IPtr<FNPath>(static_cast<FNPath*>(copy.get())) : nullptr;
    };
    IPtr<FNPath> changed = nativeCopy(path);
    IPtr<FNPath> other = nativeCopy(otherPath);
    IPtr<FNPath> subject = nativeCopy(path ? path : otherPath);
    auto change = makeObject<FileSystemChange>(kind, subject.get(), changed.get(), other.get());
    static_cast<void>(message->setUnknown(FileSystemChange::kAttribute, static_cast<FObject*>(change.get())));
    messenger->post(this, message.take());
}

bool FNFileSystem::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(FileSystemChange::kMessageID))
        return false;
    const auto* change = castObject<FileSystemChange>(message.getUnknown(FileSystemChange::kAttribute));
    if (!change)
        return false;
    auto viewOf = [](FNPath* path) { return IPtr<IPath2>(path ? path->asPath2() : nullptr); };
    DuoMedia::FileSysChange record;
    record.path = viewOf(change->getPath());
    record.otherPath = viewOf(change->getOtherPath());
    record.subject = viewOf(change->getSubject());
    const auto kind = static_cast<std::int32_t>(change->getKind());
    record.kind = kind >= 0 && kind <= static_cast<std::int32_t>(FileSystemChange::Kind::Renamed) ? kind : 0;
    deliverChange(record);
    return true;
}

void FNFileSystem::addChangeListener(ChangeListener* listener)
{
    const bool listed = std::any_of(m_changeListeners.begin(), m_changeListeners.end(),
        [listener](const ListenerEntry& entry) { return entry.listener == listener && !entry.removed; });
    if (listener && !listed)
        m_changeListeners.push_back({ listener, false });
}

void FNFileSystem::removeChangeListener(ChangeListener* listener)
{
    const auto entry = std::find_if(m_changeListeners.begin(), m_changeListeners.end(),
        [listener](const ListenerEntry& candidate) { return candidate.listener == listener && !candidate.removed; });
    if (entry == m_changeListeners.end())
        return;
    // During a delivery the entry is only marked: the delivery loop is walking the list.
    if (m_deliveryDepth > 0)
        entry->removed = true;
    else
        m_changeListeners.erase(entry);
}

void FNFileSystem::deliverChange(const DuoMedia::FileSysChange& change)
{
    // A listener that causes another notice is not called back with it while it is busy.
    if (m_deliveryDepth > 0)
        return;
    ++m_deliveryDepth;
    // Listeners added meanwhile are appended and called too; std::list keeps the walk valid.
    for (ListenerEntry& entry : m_changeListeners) {
        if (!entry.removed)
            entry.listener->changed(change);
    }
    --m_deliveryDepth;
    m_changeListeners.remove_if([](const ListenerEntry& entry) { return entry.removed; });
}
