#include "files/filesystem/FVfsHandler.h"

#include "files/paths/FFileType.h"

#include <mutex>
#include <vector>

const MetaClass FVfsHandler::kMetaClass("FVfsHandler", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

struct HandlerList {
    std::mutex mutex;
    std::vector<IPtr<FVfsHandler>> handlers;
};

HandlerList& handlerList()
{
    static HandlerList list;
    return list;
}

} // namespace

FVfsHandler::FVfsHandler(const FFileType& type, Factory factory)
    : m_type(&type)
    , m_factory(factory)
{ }

bool FVfsHandler::registerHandler(const FFileType& type, Factory factory)
{
    if (!factory)
        return false;
    HandlerList& list = handlerList();
    std::lock_guard lock(list.mutex);
    list.handlers.push_back(makeObject<FVfsHandler>(type, factory));
    return true;
}

IPtr<FVfsHandler> FVfsHandler::find(const FFileType& type)
{
    HandlerList& list = handlerList();
    std::lock_guard lock(list.mutex);
    for (const IPtr<FVfsHandler>& handler : list.handlers) {
        if (handler->getFileType().matches(type))
            return handler;
    }
    return {};
}

IPtr<CmObject> FVfsHandler::clone() const
{
    return makeObject<FVfsHandler>(*m_type, m_factory);
}
