#pragma once

#include "core/base/FObject.h"

#include <atomic>
#include <cstdint>
#include <vector>

class IRealtimeTranslatorBlacklist;

// The process's list of named translation filters, in registration order, held without owning
// them; each lists itself while it exists. A singleton like LanguageDependents, used on the main
// thread.
class TranslationFilters : public FObject {
    DECLARE_FOBJECT_CLASS(TranslationFilters, FObject, "TranslationFilters")

    // Borrowed; null when it was never made (create false) or the module has unloaded.
    [[nodiscard]] static TranslationFilters* instance(bool create);

    // Appends; the same filter may be listed twice.
    void add(IRealtimeTranslatorBlacklist* filter);
    // Removes the first occurrence; false when absent.
    bool remove(IRealtimeTranslatorBlacklist* filter);
    // The first listed filter with exactly that name; null when none.
    [[nodiscard]] IRealtimeTranslatorBlacklist* find(const char* name) const;
    // The named filter's answer for the item; 0 when no filter has the name.
    [[nodiscard]] std::int32_t isBlacklisted(const char* name, const void* item) const;

private:
    std::vector<IRealtimeTranslatorBlacklist*> m_filters;
};
