#include "core/text/TranslatedString.h"

namespace {
std::atomic<TranslatedString::Lookup> s_lookup { nullptr };
} // namespace

const char16_t* TranslatedString::get() const
{
    if (const char16_t* kept = m_translation.load(std::memory_order_acquire))
        return kept;
    const Lookup lookup = s_lookup.load(std::memory_order_acquire);
    if (lookup == nullptr)
        return m_source ? m_source : u"";
    if (m_source == nullptr)
        return u"";
    // A text without a translation shows in English rather than as a blank.
    const char16_t* translation = lookup(m_source);
    if (translation == nullptr)
        translation = m_source;
    // Threads that race here found the same answer; whichever store lands is kept.
    m_translation.store(translation, std::memory_order_release);
    return translation;
}

void TranslatedString::installLookup(Lookup lookup)
{
    s_lookup.store(lookup, std::memory_order_release);
}
