/*
 * Checks that a source text goes through the installed look-up on first use, that the object keeps
 * the answer, and that callers get the source back when there is no look-up or it answers null.
 * The look-up is shared by the whole program, so tests install it through a scope object that also
 * zeroes the shared call counter; the counts checked later start from that zero.
 */
#include "core/text/TranslatedString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Atomic because the concurrency test can reach the look-up from several threads at once.
std::atomic<int> s_lookups { 0 };

const char16_t* germanLookup(const char16_t* source)
{
    ++s_lookups;
    if (std::u16string_view(source) == u"Cancel")
        return u"Abbrechen";
    // Null means that there is no translation; a text the function does not know gets its own
    // source pointer back instead.
    if (std::u16string_view(source) == u"Gone")
        return nullptr;
    return source;
}

// Installs the look-up for one test and withdraws it afterwards.
class LookupScope {
public:
    explicit LookupScope(TranslatedString::Lookup lookup)
    {
        s_lookups = 0;
        TranslatedString::installLookup(lookup);
    }
    ~LookupScope() { TranslatedString::installLookup(nullptr); }
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;
};

} // namespace

TEST(TranslatedString, SourceWithoutATranslator)
{
    static TranslatedString cancel(u"Cancel");
    EXPECT_EQ(std::u16string_view(cancel.get()), u"Cancel");
    EXPECT_EQ(std::u16string_view(TranslatedString(u"").get()), u"");

    // Nothing was kept while no translator was there: a later one is asked.
    LookupScope german(germanLookup);
    EXPECT_EQ(std::u16string_view(cancel.get()), u"Abbrechen");
}

TEST(TranslatedString, LookedUpOnceAndKept)
{
    LookupScope german(germanLookup);
    TranslatedString cancel(u"Cancel");
    EXPECT_EQ(std::u16string_view(cancel.get()), u"Abbrechen");
    EXPECT_EQ(std::u16string_view(cancel.get()), u"Abbrechen");
    EXPECT_EQ(s_lookups, 1);

    TranslatedString gone(u"Gone");
    EXPECT_EQ(std::u16string_view(gone.get()), u"Gone") << "a text without a translation falls back to its source";
    EXPECT_EQ(std::u16string_view(gone.get()), u"Gone");
    // One look-up for "Cancel" plus one for "Gone": the second get of "Gone" asked nobody, so a
    // missing translation is remembered too.
    EXPECT_EQ(s_lookups, 2);

    TranslatedString::installLookup(nullptr);
    EXPECT_EQ(std::u16string_view(cancel.get()), u"Abbrechen") << "a kept translation stays";
}

TEST(TranslatedStringConcurrency, ThreadsAgreeOnTheTranslation)
{
    LookupScope german(germanLookup);
    static TranslatedString cancel(u"Cancel");
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 100; ++round) {
                if (std::u16string_view(cancel.get()) != u"Abbrechen")
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // There are 800 calls to get, but only threads that arrive before the first answer is kept may
    // ask.
    EXPECT_GE(s_lookups, 1);
    EXPECT_LE(s_lookups, 8) << "at most one look-up per thread that raced the first";
}
