/*
 * Matches a new instance against a wrapper, by category text or by a query for its interface, and
 * keeps the wrappers in one locked list. Adding supplies the maker of that list, while reading
 * only loads the pointer and answers an empty vector when none is there. Readers get a copy, so
 * they can walk it without holding the lock.
 */
#include "services/components/FPluginWrapper.h"

#include "core/base/Singleton.h"

#include <atomic>
#include <mutex>

const MetaClass FPluginWrapper::kMetaClass("FPluginWrapper", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

struct WrapperList {
    std::mutex lock;
    std::vector<IPtr<FPluginWrapper>> wrappers;
};

std::atomic<WrapperList*> s_wrappers = nullptr;

} // namespace

FPluginWrapper::FPluginWrapper(const char* category, const FUID& interfaceId, WrapFunction wrap)
    : m_category(category ? category : "")
    , m_interfaceId(interfaceId)
    , m_wrap(wrap)
{ }

bool FPluginWrapper::appliesToCategory(const char* category) const
{
    // An empty category matches nothing, not even an empty argument, so an interface wrapper is
    // not chosen here.
    return !m_category.empty() && category && m_category == category;
}

bool FPluginWrapper::appliesToInstance(FUnknown* instance) const
{
    void* answered = nullptr;
    if (!m_interfaceId.isValid() || instance == nullptr
        || instance->queryInterface(m_interfaceId, &answered) != kResultOk)
        return false;
    // The successful query handed over a reference that is not needed further.
    static_cast<FUnknown*>(answered)->release();
    return true;
}

IPtr<CmObject> FPluginWrapper::clone() const
{
    return makeObject<FPluginWrapper>(m_category.c_str(), m_interfaceId, m_wrap);
}

void FPluginWrapper::add(IPtr<FPluginWrapper> wrapper)
{
    if (WrapperList* list = processObject(s_wrappers, [] { return new WrapperList; })) {
        const std::lock_guard guard(list->lock);
        list->wrappers.push_back(std::move(wrapper));
    }
}

std::vector<IPtr<FPluginWrapper>> FPluginWrapper::list()
{
    WrapperList* list = s_wrappers.load();
    if (list == nullptr)
        return {};
    const std::lock_guard guard(list->lock);
    return list->wrappers;
}
