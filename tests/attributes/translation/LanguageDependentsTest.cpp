/*
 * Tests two registries whose members enter themselves on construction and leave on destruction:
 * objects to be told of a language change, and filters looked up by name. Neither test class
 * registers itself in its own code, so the base classes do that work. The registries are shared by
 * the process, which is why the tests compare counts with an earlier count and leave the lists as
 * they found them.
 */
#include "attributes/translation/LanguageDependents.h"

#include "attributes/translation/ILanguageDependent.h"
#include "attributes/translation/IRealtimeTranslatorBlacklist.h"
#include "attributes/translation/TranslationFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the names in the order of notification. Each test that uses it clears it first.
std::vector<std::string> g_notified;

class Dependent : public ILanguageDependent {
public:
    explicit Dependent(std::string name)
        : m_name(std::move(name))
    { }
    void languageChanged() override { g_notified.push_back(m_name); }

private:
    std::string m_name;
};

class NamedFilter : public IRealtimeTranslatorBlacklist {
public:
    NamedFilter(const char* name, std::int32_t answer)
        : m_name(name)
        , m_answer(answer)
    { }
    const char* getName() const override { return m_name; }
    std::int32_t isBlacklisted(const void* item) override { return item ? m_answer : -1; }

private:
    const char* m_name;
    std::int32_t m_answer;
};

TEST(LanguageDependents, ObjectsListThemselvesWhileTheyExist)
{
    g_notified.clear();
    LanguageDependents* dependents = nullptr;
    {
        Dependent first("first");
        dependents = LanguageDependents::instance(false);
        ASSERT_NE(dependents, nullptr);
        const std::int32_t before = dependents->count();
        {
            Dependent second("second");
            // A copy must be listed in its own right, so copying an object counts as making one.
            Dependent copy(second);
            EXPECT_EQ(dependents->count(), before + 2);
            dependents->notifyLanguageChanged();
        }
        EXPECT_EQ(dependents->count(), before);
        dependents->notifyLanguageChanged();
    }
    // The first notification reaches "first", "second" and the copy, which has the same name. The
    // second one comes after the inner block and finds "first" alone.
    EXPECT_EQ(g_notified, (std::vector<std::string> { "first", "second", "second", "first" }));
}

TEST(LanguageDependents, AddedTwiceIsNotifiedTwiceAndRemovedOnce)
{
    g_notified.clear();
    Dependent dependent("twice");
    LanguageDependents* dependents = LanguageDependents::instance(false);
    ASSERT_NE(dependents, nullptr);
    // The constructor has listed the object already, so this makes a second entry.
    dependents->add(&dependent);
    dependents->notifyLanguageChanged();
    EXPECT_EQ(g_notified, (std::vector<std::string> { "twice", "twice" }));
    // One call takes out one entry. The other stays until the destructor removes it.
    EXPECT_TRUE(dependents->remove(&dependent));
    g_notified.clear();
    dependents->notifyLanguageChanged();
    EXPECT_EQ(g_notified, std::vector<std::string> { "twice" });
}

TEST(TranslationFilters, AsksTheFirstFilterOfThatName)
{
    NamedFilter first("menus", 1);
    NamedFilter second("menus", 2);
    NamedFilter other("dialogs", 3);
    TranslationFilters* filters = TranslationFilters::instance(false);
    ASSERT_NE(filters, nullptr);
    const int item = 0;
    EXPECT_EQ(filters->find("menus"), &first);
    EXPECT_EQ(filters->isBlacklisted("menus", &item), 1);
    EXPECT_EQ(filters->isBlacklisted("dialogs", &item), 3);
    // A name without a filter answers 0, as if nothing were blacklisted.
    EXPECT_EQ(filters->isBlacklisted("nobody", &item), 0);
    EXPECT_EQ(filters->find(nullptr), nullptr);
    EXPECT_TRUE(filters->remove(&first));
    // With the first "menus" gone, the second one of that name is found and answers 2.
    EXPECT_EQ(filters->isBlacklisted("menus", &item), 2);
    EXPECT_FALSE(filters->remove(&first));
    filters->add(&first); // listed again, so its destructor finds it
}

} // namespace
