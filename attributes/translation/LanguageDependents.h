#pragma once

#include "core/base/FObject.h"

#include <atomic>
#include <vector>

class ILanguageDependent;

// The process's list of objects that refresh their texts when the interface language changes, in
// registration order. It holds the objects without owning them; each lists itself while it exists.
//
// A singleton (core/base/Singleton.h): made on the first registration, released at unload; after
// that nothing is made and registering does nothing. The list is used on the main thread; a
// dependent must not register or unregister others while notifyLanguageChanged runs.
class LanguageDependents : public FObject {
    DECLARE_FOBJECT_CLASS(LanguageDependents, FObject, "LanguageDependents")

    // Borrowed; null when it was never made (create false) or the module has unloaded.
    [[nodiscard]] static LanguageDependents* instance(bool create);

    // Appends; the same object may be listed twice.
    void add(ILanguageDependent* dependent);
    // Removes the first occurrence; false when absent.
    bool remove(ILanguageDependent* dependent);
    [[nodiscard]] std::int32_t count() const { return static_cast<std::int32_t>(m_dependents.size()); }
    // languageChanged on every listed object, in list order.
    void notifyLanguageChanged();

private:
    std::vector<ILanguageDependent*> m_dependents;
};
