#pragma once

#include <atomic>

// A fixed user-interface text (English, 16-bit) and its translation, looked up once and then kept.
// Usually a static record: `static TranslatedString untitled(u"Untitled");`.
//
// The look-up goes through the process-wide translator, which installs itself with installLookup
// when it is made. Without one, get() answers the source text and looks again next time; a lookup
// that gives nothing keeps the source text as the translation. get() may be called from any thread.
class TranslatedString {
public:
    // Answers the translation of the source, or null; the text must stay valid while the process
    // runs.
    using Lookup = const char16_t* (*)(const char16_t* source);

    // The source text must outlive the record (a string literal).
    constexpr explicit TranslatedString(const char16_t* source)
        : m_source(source)
    { }
    TranslatedString(const TranslatedString&) = delete;
    TranslatedString& operator=(const TranslatedString&) = delete;

    [[nodiscard]] const char16_t* get() const;

    // The translator's look-up; null withdraws it. Translations already kept stay.
    static void installLookup(Lookup lookup);

private:
    const char16_t* m_source;
    mutable std::atomic<const char16_t*> m_translation { nullptr };
};
