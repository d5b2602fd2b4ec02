/*
 * Keeps borrowed pointers in one process-wide vector: add appends, remove erases, and a language
 * change walks the vector from front to back.
 */
#include "attributes/translation/LanguageDependents.h"

#include "attributes/translation/ILanguageDependent.h"
#include "core/base/Singleton.h"

#include <algorithm>

namespace {
constinit std::atomic<LanguageDependents*> s_instance { nullptr };
}

LanguageDependents* LanguageDependents::instance(bool create)
{
    return singletonInstance(s_instance, create, [] { return new LanguageDependents; });
}

void LanguageDependents::add(ILanguageDependent* dependent)
{
    m_dependents.push_back(dependent);
}

bool LanguageDependents::remove(ILanguageDependent* dependent)
{
    const auto found = std::find(m_dependents.begin(), m_dependents.end(), dependent);
    if (found == m_dependents.end())
        return false;
    // Erasing moves the later entries down, so the rest keep their order.
    m_dependents.erase(found);
    return true;
}

void LanguageDependents::notifyLanguageChanged()
{
    // The loop holds iterators into the vector, which an add or remove made from languageChanged
    // would invalidate.
    for (ILanguageDependent* dependent : m_dependents)
        dependent->languageChanged();
}
