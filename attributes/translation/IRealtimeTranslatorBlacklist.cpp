/*
 * Keeps a filter's entry in TranslationFilters in step with its lifetime: constructors add it, the
 * destructor takes it out.
 */
#include "attributes/translation/IRealtimeTranslatorBlacklist.h"

#include "attributes/translation/TranslationFilters.h"

IRealtimeTranslatorBlacklist::IRealtimeTranslatorBlacklist()
{
    if (TranslationFilters* filters = TranslationFilters::instance(true))
        filters->add(this);
}

// Copying lists the new object as well; the other's entry stays as it is.
IRealtimeTranslatorBlacklist::IRealtimeTranslatorBlacklist(const IRealtimeTranslatorBlacklist& /*other*/)
    : IRealtimeTranslatorBlacklist()
{ }

IRealtimeTranslatorBlacklist::~IRealtimeTranslatorBlacklist()
{
    if (TranslationFilters* filters = TranslationFilters::instance(false))
        static_cast<void>(filters->remove(this));
}
