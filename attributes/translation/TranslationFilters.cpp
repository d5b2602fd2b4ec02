/*
 * Lets a caller put a question to a filter it knows only by name. Filters are kept as borrowed
 * pointers in one process-wide vector; isBlacklisted looks the name up with find and passes the
 * item on to the filter found.
 */
#include "attributes/translation/TranslationFilters.h"

#include "attributes/translation/IRealtimeTranslatorBlacklist.h"
#include "core/base/Singleton.h"

#include <algorithm>
#include <cstring>

namespace {
constinit std::atomic<TranslationFilters*> s_instance { nullptr };
}

TranslationFilters* TranslationFilters::instance(bool create)
{
    return singletonInstance(s_instance, create, [] { return new TranslationFilters; });
}

void TranslationFilters::add(IRealtimeTranslatorBlacklist* filter)
{
    m_filters.push_back(filter);
}

bool TranslationFilters::remove(IRealtimeTranslatorBlacklist* filter)
{
    const auto found = std::find(m_filters.begin(), m_filters.end(), filter);
    if (found == m_filters.end())
        return false;
    m_filters.erase(found);
    return true;
}

IRealtimeTranslatorBlacklist* TranslationFilters::find(const char* name) const
{
    // strcmp needs two real strings, so a null name matches nothing.
    if (!name)
        return nullptr;
    const auto found = std::find_if(m_filters.begin(), m_filters.end(), [name](IRealtimeTranslatorBlacklist* filter) {
        const char* filterName = filter->getName();
        // A filter that answers null for its name is passed over.
        return filterName && std::strcmp(filterName, name) == 0;
    });
    // When names are equal, the filter listed earlier wins.
    return found != m_filters.end() ? *found : nullptr;
}

std::int32_t TranslationFilters::isBlacklisted(const char* name, const void* item) const
{
    // An unknown name gives 0, the same answer as a filter that does not object to the item.
    IRealtimeTranslatorBlacklist* filter = find(name);
    return filter ? filter->isBlacklisted(item) : 0;
}
