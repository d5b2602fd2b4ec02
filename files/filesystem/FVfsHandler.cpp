/*
 * Keeps the handlers in one list behind a mutex: registerHandler appends and find scans from the
 * front, so the earliest match wins. Both give up when handlerList() answers null.
 */
#include "files/filesystem/FVfsHandler.h"

#include "core/base/Singleton.h"
#include "files/paths/FFileType.h"

#include <atomic>
#include <mutex>
#include <vector>

const MetaClass FVfsHandler::kMetaClass("FVfsHandler", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

struct HandlerList {
    std::mutex mutex;
    std::vector<IPtr<FVfsHandler>> handlers;
};

std::atomic<HandlerList*> s_handlers = nullptr;

// Null once the module has unloaded.
HandlerList* handlerList()
{
    return processObject(s_handlers);
}

} // namespace

FVfsHandler::FVfsHandler(const FFileType& type, Factory factory)
    : m_type(&type)
    , m_factory(factory)
{ }

bool FVfsHandler::registerHandler(const FFileType& type, Factory factory)
{
    // Refused here because open() calls the factory without a test.
    if (!factory)
        return false;
    HandlerList* handlers = handlerList();
    if (!handlers)
        return false;
    HandlerList& list = *handlers;
    // One lock covers the search and the append, so two threads registering the same pair cannot
    // both add it.
    std::lock_guard lock(list.mutex);
    // The same handler registered again (init procedures run once per life) adds nothing.
    for (const IPtr<FVfsHandler>& handler : list.handlers)
        if (handler->m_type == &type && handler->m_factory == factory)
            return true;
    list.handlers.push_back(makeObject<FVfsHandler>(type, factory));
    return true;
}

IPtr<FVfsHandler> FVfsHandler::find(const FFileType& type)
{
    HandlerList* handlers = handlerList();
    if (!handlers)
        return {};
    HandlerList& list = *handlers;
    std::lock_guard lock(list.mutex);
    for (const IPtr<FVfsHandler>& handler : list.handlers) {
        // Lookup goes by matches(), while registration compares type addresses. The returned
        // reference keeps the handler usable after the lock is gone.
        if (handler->getFileType().matches(type))
            return handler;
    }
    return {};
}

IPtr<CmObject> FVfsHandler::clone() const
{
    return makeObject<FVfsHandler>(*m_type, m_factory);
}
