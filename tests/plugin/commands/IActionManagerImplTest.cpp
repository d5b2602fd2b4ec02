// The command list adapter against a fake host command manager that logs every call.
#include "plugin/commands/IActionManagerImpl.h"
#include "attributes/FAttributes.h"
#include "core/base/IHostClasses.h"
#include "objects/CmArray.h"
#include "objects/CmString.h"
#include "plugin/commands/ActionRecords.h"
#include "plugin/hostapi/IHostCommandManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using RemoteVUX::IActionImpl;
using RemoteVUX::IActionManagerImpl;
using RemoteVUX::ICategoryImpl;

// A host command manager with a fixed table; it logs what it runs and counts its calls and the
// negative indices it is given.
class FakeCommandManager final : public IHostCommandManager {
public:
    // A row is looked up by its name; the title is the display text. In commands, the first of
    // each pair is the command's name and the second its title.
    struct Category {
        std::string name;
        std::u16string title;
        std::vector<std::pair<std::string, std::u16string>> commands;
    };
    // Positions in this table are the indices the host hands out. The rows hold the hard cases on
    // purpose: a title that differs from its name, a command name with quotes in it, and "Start"
    // and "START", which differ only in letter case and sit in different categories.
    std::vector<Category> table {
        { "Transport", u"Transport \"Main\"",
            { { "Start", u"Start" }, { "Stop", u"Stop" }, { "Restart", u"Restart" },
                { "Start Recording", u"Start Recording" }, { "Say \"hi\"", u"Say hi" } } },
        { "Edit", u"Edit", { { "Undo", u"Undo" }, { "Redo", u"Redo" } } },
        { "Navigation", u"Navigation", { { "Go to Start", u"Go to Start" }, { "START", u"start" } } },
    };

    // Answers for the base interface and for its own, adding a reference for the caller; for
    // another ID it sets the output to null, so no stale pointer is left behind.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (std::memcmp(iid, FUnknown::iid.bytes(), 16) == 0 || std::memcmp(iid, iid_.bytes(), 16) == 0) {
            addRef();
            *object = static_cast<IHostCommandManager*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override { return --m_count; } // lives on the test's stack

    // The hostOperation entries answer kNotImplemented and do not raise calls, so a use of one
    // would not show in the counters.
    ResultCode hostOperation1() override { return kNotImplemented; }
    ResultCode hostOperation2() override { return kNotImplemented; }
    ResultCode hostOperation3() override { return kNotImplemented; }
    ResultCode hostOperation4() override { return kNotImplemented; }
    // Logs one "category | command" line per call. The lock covers the push_back only; the tests
    // read executed directly, after their calls have returned.
    ResultCode executeCommand(const char* category, const char* command) override
    {
        ++calls;
        std::lock_guard locked(m_lock);
        executed.push_back(std::string(category) + " | " + command);
        return kResultOk;
    }
    ResultCode hostOperation6() override { return kNotImplemented; }
    std::int32_t countCategories() override
    {
        ++calls;
        return static_cast<std::int32_t>(table.size());
    }
    ResultCode getCategoryName(std::int32_t category, const char** name) override
    {
        const Category* entry = at(category);
        *name = entry ? entry->name.c_str() : nullptr;
        return entry ? kResultOk : kInvalidArgument;
    }
    // Compares exactly, letter case included, and answers the first match. The -1 for an unknown
    // name is the value an adapter must not pass on as an index.
    std::int32_t findCategory(const char* name) override
    {
        ++calls;
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    ResultCode hostOperation10() override { return kNotImplemented; }
    // Seven for a bad index is bait: an adapter that passed on -1 from findCategory would then ask
    // for seven commands that do not exist, and negativeIndices would show it.
    std::int32_t countCommands(std::int32_t category) override
    {
        const Category* entry = at(category);
        return entry ? static_cast<std::int32_t>(entry->commands.size()) : 7; // a host may answer anything
    }
    // The pointer given out belongs to the string in the table, so it stays good only until that
    // row's commands change, as when a test appends one.
    ResultCode getCommandName(std::int32_t category, std::int32_t command, const char** name) override
    {
        const auto* entry = commandAt(category, command);
        *name = entry ? entry->first.c_str() : nullptr;
        return entry ? kResultOk : kInvalidArgument;
    }
    ResultCode hostOperation13() override { return kNotImplemented; }
    // With a bad category the loop condition fails at once and the answer is -1, as for an unknown
    // name.
    std::int32_t findCommand(std::int32_t category, const char* name) override
    {
        const Category* entry = at(category);
        for (std::size_t i = 0; entry && i < entry->commands.size(); ++i)
            if (entry->commands[i].first == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    ResultCode hostOperation15() override { return kNotImplemented; }
    ResultCode getCategoryTitle(std::int32_t category, const char16_t** title) override
    {
        const Category* entry = at(category);
        *title = entry ? entry->title.c_str() : nullptr;
        return entry ? kResultOk : kInvalidArgument;
    }
    ResultCode getCommandTitle(std::int32_t category, std::int32_t command, const char16_t** title) override
    {
        const auto* entry = commandAt(category, command);
        *title = entry ? entry->second.c_str() : nullptr;
        return entry ? kResultOk : kInvalidArgument;
    }

    // Raised by the index lookups, the find methods, countCategories and executeCommand. A command
    // lookup goes through at() once, so it adds one, not two.
    std::atomic<int> calls { 0 };
    // Counts bad arguments rather than calls: a command lookup with -1 for both category and
    // command adds two.
    std::atomic<int> negativeIndices { 0 };
    std::vector<std::string> executed;

private:
    static constexpr FUID iid_ = IHostCommandManager::iid;
    // The sign is tested before the cast to size_t; otherwise -1 would turn into a huge unsigned
    // number. An index past the end also gives null but does not count as negative.
    const Category* at(std::int32_t category)
    {
        ++calls;
        if (category < 0)
            ++negativeIndices;
        return category >= 0 && static_cast<std::size_t>(category) < table.size()
            ? &table[static_cast<std::size_t>(category)]
            : nullptr;
    }
    // Checks the command index even when the category was already bad, so both mistakes are
    // counted.
    const std::pair<std::string, std::u16string>* commandAt(std::int32_t category, std::int32_t command)
    {
        const Category* entry = at(category);
        if (command < 0)
            ++negativeIndices;
        return entry && command >= 0 && static_cast<std::size_t>(command) < entry->commands.size()
            ? &entry->commands[static_cast<std::size_t>(command)]
            : nullptr;
    }
    // Starts at one for the fixture's own hold. Reaching zero has no effect, since release()
    // deletes nothing.
    std::atomic<std::uint32_t> m_count { 1 };
    std::mutex m_lock;
};

// Offers the command manager through createInstance alone; queryInterface refuses every ID, so the
// adapter has no other way to reach it.
class CommandHost final : public IHostClasses {
public:
    // Read at each createInstance call, so a test that clears it does so before it makes the
    // adapter.
    bool offersManager = true;
    FakeCommandManager manager;

    [[nodiscard]] ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // The host is a member of the fixture and is not freed by its count, so fixed numbers are
    // enough.
    std::uint32_t addRef() override { return 2; }
    std::uint32_t release() override { return 1; }
    // The output is nulled first and decides the result: kResultOk if the manager was put there,
    // with a reference added for the caller, else kResultFalse.
    [[nodiscard]] ResultCode createInstance(const TUID& classId, FUnknown** object) override
    {
        *object = nullptr;
        if (offersManager && std::memcmp(classId, IHostCommandManager::kClassId.bytes(), 16) == 0) {
            manager.addRef();
            *object = &manager;
        }
        return *object ? kResultOk : kResultFalse;
    }
};

// The returned pointer owns the text. As a temporary in a call it lives until the full expression
// ends, so passing its get() to the adapter is fine for that call.
IPtr<CmString> text(const char16_t* units)
{
    return makeObject<CmString>(units);
}

// Null and an object of another class both give the marker text, so a comparison fails with a
// readable message instead of a crash.
std::u16string textOf(CmObject* object)
{
    auto* string = castObject<CmString>(object);
    const char16_t* units = string ? string->text16() : nullptr;
    return units ? units : u"<not a text>";
}

// The command names of a result, in order.
std::vector<std::string> namesOf(CmContainer* result)
{
    std::vector<std::string> names;
    // A null result gives an empty list, and an element that is not an action is skipped. An empty
    // list therefore does not tell null from empty; tests that care check the container itself.
    for (std::int32_t i = 0; result && i < result->count(); ++i)
        if (auto* action = castObject<IActionImpl>(result->at(i)))
            names.push_back(action->category.name + "/" + action->name);
    return names;
}

class ActionManager : public ::testing::Test {
protected:
    // adopt() takes over the reference that new created, so the adapter goes when the test's
    // pointer does, before the fixture's host.
    IPtr<IActionManagerImpl> make() { return adopt(new IActionManagerImpl(&host)); }
    CommandHost host;
};

TEST_F(ActionManager, CategoriesAndActionsFollowTheHostTable)
{
    IPtr<IActionManagerImpl> adapter = make();
    // The adapter's methods return a reference that the caller must release, which is why each
    // result goes through adopt().
    IPtr<CmContainer> categories = adopt(adapter->getCategories());
    ASSERT_TRUE(categories);
    ASSERT_EQ(categories->count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        // castObject adds no reference: the pointer is good while the container holds the element.
        auto* category = castObject<ICategoryImpl>(categories->at(i));
        ASSERT_TRUE(category);
        EXPECT_EQ(category->name, host.manager.table[static_cast<std::size_t>(i)].name);
        EXPECT_EQ(category->title, host.manager.table[static_cast<std::size_t>(i)].title);
    }
    IPtr<CmContainer> actions = adopt(adapter->getActions(text(u"Transport").get()));
    EXPECT_EQ(namesOf(actions.get()),
        (std::vector<std::string> { "Transport/Start", "Transport/Stop", "Transport/Restart",
            "Transport/Start Recording", "Transport/Say \"hi\"" }));
    auto* first = castObject<IActionImpl>(actions->at(0));
    // Each action carries its category's title as well as its name, so a list of actions can be
    // shown without asking the host again.
    EXPECT_EQ(first->category.title, u"Transport \"Main\"");
    EXPECT_EQ(first->title, u"Start");

    IPtr<CmString> title = adopt(adapter->getCategoryTitle(text(u"Transport").get()));
    EXPECT_EQ(textOf(title.get()), u"Transport \"Main\"");
}

TEST_F(ActionManager, UnknownNamesNeverReachTheHostAsNegativeIndices)
{
    IPtr<IActionManagerImpl> adapter = make();
    IPtr<CmContainer> actions = adopt(adapter->getActions(text(u"nope").get()));
    // An unknown category gives an empty container, while the title query below gives null.
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->count(), 0);
    EXPECT_FALSE(adopt(adapter->getCategoryTitle(text(u"nope").get())));

    // The list holds the category title, then the command title. An unknown command leaves just
    // the first; an unknown category leaves nothing, even though "Stop" exists elsewhere in the
    // table.
    IPtr<CmContainer> titles = adopt(adapter->getTitles(text(u"Transport").get(), text(u"nope").get()));
    ASSERT_TRUE(titles);
    ASSERT_EQ(titles->count(), 1);
    EXPECT_EQ(textOf(titles->at(0)), u"Transport \"Main\"");
    titles = adopt(adapter->getTitles(text(u"Transport").get(), text(u"Stop").get()));
    ASSERT_EQ(titles->count(), 2);
    EXPECT_EQ(textOf(titles->at(1)), u"Stop");
    titles = adopt(adapter->getTitles(text(u"nope").get(), text(u"Stop").get()));
    EXPECT_EQ(titles->count(), 0);
    // A null name gives null rather than an empty list, unlike a name that is merely unknown.
    EXPECT_FALSE(adopt(adapter->getTitles(nullptr, text(u"Stop").get())));
    EXPECT_FALSE(adopt(adapter->getActions(nullptr))) << "a text of another kind arrives as null";
    EXPECT_FALSE(adopt(adapter->getCategoryTitle(nullptr)));
    EXPECT_EQ(host.manager.negativeIndices.load(), 0);
}

TEST_F(ActionManager, ExecutionPassesQuotesInTheCommandNameOnly)
{
    IPtr<IActionManagerImpl> adapter = make();
    // The mark is "&quot" without a semicolon, so "Say &quothi&quot" becomes Say "hi", a name in
    // the table.
    adapter->executeAction(text(u"Transport").get(), text(u"Say &quothi&quot").get());
    // The category keeps its mark untouched. In the command, "&QUOT" stays because the match minds
    // letter case, "&quot" becomes a quote, and the cut-off "&quo" stays. The names are not in the
    // table and still reach the host.
    adapter->executeAction(text(u"A&quotB").get(), text(u"&QUOT&quot&quo").get());
    // A null in either place drops the call, so the log ends with the two entries above.
    adapter->executeAction(nullptr, text(u"Stop").get());
    adapter->executeAction(text(u"Transport").get(), nullptr);
    EXPECT_EQ(host.manager.executed, (std::vector<std::string> { "Transport | Say \"hi\"", "A&quotB | &QUOT\"&quo" }));
}

TEST_F(ActionManager, SearchListsExactNamesFirstThenPartialOnesByDistance)
{
    IPtr<IActionManagerImpl> adapter = make();
    IPtr<CmContainer> found = adopt(adapter->findActions(text(u"START").get(), 0));
    const std::vector<std::string> names = namesOf(found.get());
    // Five names hold "start" in some letter case. "Restart" needs two deletions; "Go to Start"
    // needs six and a change of S to s, which makes seven.
    ASSERT_EQ(names.size(), 5U);
    // Exact (in any letter case) in table order, then partial by the distance of their titles
    // to "start": "Restart" 2, "Go to Start" 7 (the title keeps its capital), "Start Recording" 11.
    EXPECT_EQ(names,
        (std::vector<std::string> { "Transport/Start", "Navigation/START", "Transport/Restart",
            "Navigation/Go to Start", "Transport/Start Recording" }));

    // Taken after the first search, so the difference measures the empty search alone.
    const int before = host.manager.calls.load();
    IPtr<CmContainer> empty = adopt(adapter->findActions(text(u"").get(), 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0);
    EXPECT_EQ(host.manager.calls.load(), before) << "an empty search asks the host nothing";
    EXPECT_EQ(adopt(adapter->findActions(text(u"xyz").get(), 0))->count(), 0);
}

TEST_F(ActionManager, AHugeSearchTextIsAnsweredFromItsCappedPrefix)
{
    IPtr<IActionManagerImpl> adapter = make();
    // 1 MB of text (512 Ki units) that matches nothing.
    std::u16string huge(512 * 1024, u'x');
    EXPECT_EQ(adopt(adapter->findActions(text(huge.c_str()).get(), 0))->count(), 0);
    // 256 units that a name holds, then 1 MB that it does not: found, since only the first 256
    // units are searched for.
    const std::string longName = std::string(300, 'k');
    // Added after the adapter was made and had already searched, so a hit shows that a search
    // reads the current table. The title "Long" holds no k, so the match must come from the name.
    host.manager.table[1].commands.push_back({ longName, u"Long" });
    // 256 of the name's 300 letters make this a partial match, not an exact one.
    std::u16string search(IActionManagerImpl::kMaxSearchUnits, u'k');
    search += std::u16string(512 * 1024, u'z');
    const std::vector<std::string> names = namesOf(adopt(adapter->findActions(text(search.c_str()).get(), 0)).get());
    EXPECT_EQ(names, std::vector<std::string> { "Edit/" + longName });
}

TEST_F(ActionManager, EditDistanceCountsEachInsertionDeletionAndSubstitution)
{
    struct Case {
        std::u16string first, second;
        std::size_t distance;
    };
    // "kitten" to "sitting" changes k to s and e to i and adds g, three steps, and the reversed
    // pair must cost the same. "flaw" to "lawn" drops f and adds n, two steps. "Start" and "start"
    // differ by one, since letter case counts here.
    const std::vector<Case> cases { { u"", u"", 0 }, { u"", u"abc", 3 }, { u"kitten", u"sitting", 3 },
        { u"sitting", u"kitten", 3 }, { u"Start", u"start", 1 }, { u"flaw", u"lawn", 2 }, { u"abc", u"abc", 0 },
        { u"\u00e9", u"e", 1 } };
    for (const Case& test : cases)
        EXPECT_EQ(IActionManagerImpl::editDistance(test.first, test.second), test.distance) << std::string(
            test.first.begin(), test.first.end()) << " / " << std::string(test.second.begin(), test.second.end());
}

TEST_F(ActionManager, RecordsTravelWithTheirAttributeNames)
{
    // The arguments are category name, action name, category title, action title: names first,
    // then titles. Swapping two of the same type would still compile, and the checks below would
    // catch it.
    const IActionImpl action("Edit", "Undo", u"Edit \"E\"", u"Undo it");
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(action.storeAttributes(*attributes));
    String value;
    ASSERT_TRUE(attributes->getText("action", value));
    EXPECT_STREQ(value.text8(), "Undo");
    ASSERT_TRUE(attributes->getText("actionTitle", value));
    EXPECT_EQ(std::u16string(value.text16()), u"Undo it");
    // The category is stored as a nested set under its own key, not flattened into the action's
    // attributes.
    FAttributes* category = attributes->getAttributes("categoryObject");
    ASSERT_TRUE(category);
    ASSERT_TRUE(category->getText("category", value));
    EXPECT_STREQ(value.text8(), "Edit");
    ASSERT_TRUE(category->getText("categoryTitle", value));
    EXPECT_EQ(std::u16string(value.text16()), u"Edit \"E\"");
    IPtr<CmObject> copy = action.clone();
    auto* cloned = castObject<IActionImpl>(copy.get());
    ASSERT_TRUE(cloned);
    // The clone must carry the nested category along with the action's own fields.
    EXPECT_EQ(cloned->category.title, action.category.title);
    EXPECT_EQ(cloned->name, "Undo");
}

TEST_F(ActionManager, WithoutAHostManagerEveryMethodAnswersNull)
{
    host.offersManager = false;
    IPtr<IActionManagerImpl> adapter = make();
    EXPECT_FALSE(adapter->hasCommandManager());
    // Null here means there is no manager; with one, an empty answer to a search or an unknown
    // category is an empty container.
    EXPECT_FALSE(adopt(adapter->getCategories()));
    EXPECT_FALSE(adopt(adapter->getActions(text(u"Transport").get())));
    EXPECT_FALSE(adopt(adapter->findActions(text(u"Start").get(), 0)));
    EXPECT_FALSE(adopt(adapter->getTitles(text(u"Transport").get(), text(u"Start").get())));
    EXPECT_FALSE(adopt(adapter->getCategoryTitle(text(u"Transport").get())));
    // With no result to return, the call is simply dropped; the host's log proves it.
    adapter->executeAction(text(u"Transport").get(), text(u"Start").get());
    EXPECT_TRUE(host.manager.executed.empty());
}

} // namespace
