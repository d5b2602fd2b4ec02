/*
 * Keeps the paths one listener registered and decides whether a changed path concerns it;
 * FNMonitor holds the entries and asks them when it delivers a change.
 */
#include "files/filesystem/FNListenerEntry.h"

#include <algorithm>

const MetaClass FNListenerEntry::kMetaClass("FNListenerEntry", nullptr, nullptr, &CmObject::kMetaClass);

FNListenerEntry::FNListenerEntry(FNMonitorListener* listener)
    : m_listener(listener)
{ }

void FNListenerEntry::addPath(const FPath& path)
{
    m_paths.push_back(makeObject<FNPath>(path));
}

void FNListenerEntry::removePathAt(std::size_t index)
{
    // The index must be in range; later paths move down by one, so a loop that removes several
    // runs from the back.
    m_paths.erase(m_paths.begin() + std::ptrdiff_t(index));
}

bool FNListenerEntry::containsPathOf(const FPath& path) const
{
    // A watched file has nothing inside it: its listener wants the file's own changes.
    return std::any_of(m_paths.begin(), m_paths.end(), [&](const IPtr<FNPath>& registered) {
        return path.isDescendantOf(*registered) || (!registered->isFolder() && registered->equals(path));
    });
}

IPtr<CmObject> FNListenerEntry::clone() const
{
    auto copy = makeObject<FNListenerEntry>(m_listener);
    copy->m_paths = m_paths;
    return copy;
}
