/*
 * Ties an object's entry in LanguageDependents to its lifetime, through its constructors and
 * destructor.
 */
#include "attributes/translation/ILanguageDependent.h"

#include "attributes/translation/LanguageDependents.h"

ILanguageDependent::ILanguageDependent()
{
    if (LanguageDependents* dependents = LanguageDependents::instance(true))
        dependents->add(this);
}

// A copy is a separate object and needs its own entry.
ILanguageDependent::ILanguageDependent(const ILanguageDependent& /*other*/)
    : ILanguageDependent()
{ }

ILanguageDependent::~ILanguageDependent()
{
    // With false, destruction does not make the list.
    if (LanguageDependents* dependents = LanguageDependents::instance(false))
        static_cast<void>(dependents->remove(this));
}
