/*
 * Resolves a source text through an installed lookup function and keeps the first answer in the
 * object, so that later calls return it without another lookup.
 */
#include "core/TranslatedString.h"

namespace {
std::atomic<TranslatedString::Lookup> s_lookup { nullptr };
} // namespace

const char16_t* TranslatedString::get() const
{
    if (const char16_t* kept = m_translation.load(std::memory_order_acquire))
        return kept;
    const Lookup lookup = s_lookup.load(std::memory_order_acquire);
    // Nothing is stored on this path, so a call made before installLookup does not keep later
    // calls from translating.
    if (lookup == nullptr)
        return m_source ? m_source : u"";
    const char16_t* translation = m_source ? lookup(m_source) : nullptr;
    if (translation == nullptr)
        translation = u"";
    // Threads that race here found the same answer; whichever store lands is kept.
    m_translation.store(translation, std::memory_order_release);
    return translation;
}

void TranslatedString::installLookup(Lookup lookup)
{
    s_lookup.store(lookup, std::memory_order_release);
}
