/*
 * Answers lookups in a fixed table of commands and records what was asked. Operations that take a
 * category index go through categoryAt, which counts the call, checks the index and reports a bad
 * one through refuse; the others call counted themselves, so no call is counted twice.
 * executeCommand does nothing beyond logging whether the command is known. m_lock guards the
 * listener and the two counters and is not recursive, so it is released before log or refuse is
 * called.
 */
#include "host/HostCommandManager.h"

#include <cstring>
#include <utility>

const std::vector<HostCommandManager::Category>& HostCommandManager::table()
{
    // Built on the first call, which C++ does once even with several threads, and const
    // afterwards. The texts are literals, so the pointers the getters hand out stay good for the
    // whole run. Lookups use the first text of a pair; the title after it may differ, as for
    // Navigation.
    static const std::vector<Category> categories {
        { "Transport", u"Transport",
            { { "Start", u"Start" }, { "Stop", u"Stop" }, { "Restart", u"Restart" },
                { "Start Recording", u"Start Recording" }, { "Say \"hi\"", u"Say \"hi\"" } } },
        { "Edit", u"Edit", { { "Undo", u"Undo" }, { "Redo", u"Redo" }, { "Select All", u"Select All" } } },
        { "Navigation", u"Navigation \"Locate\"",
            { { "Go to Start", u"Go to Start" }, { "Go to End", u"Go to End" } } },
    };
    return categories;
}

ResultCode HostCommandManager::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostCommandManager::iid.bytes())) {
        addRef();
        *object = static_cast<IHostCommandManager*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t HostCommandManager::release()
{
    return m_refs.release([this] { delete this; });
}

void HostCommandManager::setListener(Listener listener)
{
    std::lock_guard locked(m_lock);
    m_listener = std::move(listener);
}

std::int64_t HostCommandManager::countCalls() const
{
    std::lock_guard locked(m_lock);
    return m_calls;
}

std::int64_t HostCommandManager::countRefusedIndices() const
{
    std::lock_guard locked(m_lock);
    return m_refused;
}

void HostCommandManager::counted()
{
    std::lock_guard locked(m_lock);
    ++m_calls;
}

void HostCommandManager::log(const std::string& line)
{
    Listener listener;
    {
        std::lock_guard locked(m_lock);
        // The listener is copied and then called without the lock, so it may call setListener or
        // countCalls without a deadlock. A line already under way can still reach a listener that
        // has just been replaced.
        listener = m_listener;
    }
    if (listener)
        listener(line);
}

const HostCommandManager::Category* HostCommandManager::categoryAt(std::int32_t category, const char* operation)
{
    counted();
    const std::vector<Category>& categories = table();
    if (category >= 0 && static_cast<std::size_t>(category) < categories.size())
        return &categories[static_cast<std::size_t>(category)];
    refuse(category, operation);
    return nullptr;
}

void HostCommandManager::refuse(std::int32_t index, const char* operation)
{
    {
        std::lock_guard locked(m_lock);
        ++m_refused;
    }
    // Category 3 asked for its name gives "command manager: refused index 3 (category name)".
    log(std::string("command manager: refused index ") + std::to_string(index) + " (" + operation + ")");
}

ResultCode HostCommandManager::executeCommand(const char* category, const char* command)
{
    counted();
    // Null is read as an empty text, which matches no entry, because strcmp and string joining
    // need real pointers.
    const char* categoryText = category ? category : "";
    const char* commandText = command ? command : "";
    for (const Category& entry : table()) {
        if (std::strcmp(entry.name, categoryText) != 0)
            continue;
        for (const Command& known : entry.commands)
            if (std::strcmp(known.name, commandText) == 0) {
                log(std::string("command run: ") + entry.name + " / " + known.name);
                return kResultOk;
            }
    }
    // Reached for an unknown category and for an unknown command in a known one alike; names are
    // compared whole and case matters.
    log(std::string("command unknown: ") + categoryText + " / " + commandText);
    return kResultFalse;
}

std::int32_t HostCommandManager::countCategories()
{
    counted();
    return static_cast<std::int32_t>(table().size());
}

ResultCode HostCommandManager::getCategoryName(std::int32_t category, const char** name)
{
    // Cleared first, so a refused call leaves null rather than an old pointer.
    if (name)
        *name = nullptr;
    const Category* entry = categoryAt(category, "category name");
    if (!entry || !name)
        return kInvalidArgument;
    *name = entry->name;
    return kResultOk;
}

std::int32_t HostCommandManager::findCategory(const char* name)
{
    counted();
    const std::vector<Category>& categories = table();
    for (std::size_t index = 0; name && index < categories.size(); ++index)
        if (std::strcmp(categories[index].name, name) == 0)
            return static_cast<std::int32_t>(index);
    return -1;
}

std::int32_t HostCommandManager::countCommands(std::int32_t category)
{
    const Category* entry = categoryAt(category, "command count");
    return entry ? static_cast<std::int32_t>(entry->commands.size()) : 0;
}

ResultCode HostCommandManager::getCommandName(std::int32_t category, std::int32_t command, const char** name)
{
    if (name)
        *name = nullptr;
    const Category* entry = categoryAt(category, "command name");
    if (!entry || !name)
        return kInvalidArgument;
    // The valid range depends on the category: Edit has commands 0 to 2, so 3 is refused there but
    // is "Start Recording" in Transport.
    if (command < 0 || static_cast<std::size_t>(command) >= entry->commands.size()) {
        refuse(command, "command name");
        return kInvalidArgument;
    }
    *name = entry->commands[static_cast<std::size_t>(command)].name;
    return kResultOk;
}

std::int32_t HostCommandManager::findCommand(std::int32_t category, const char* name)
{
    const Category* entry = categoryAt(category, "command lookup");
    // -1 covers a refused category, a null name and an unknown name; only the first is logged. In
    // category 1, "Redo" gives 1.
    if (!entry || !name)
        return -1;
    for (std::size_t index = 0; index < entry->commands.size(); ++index)
        if (std::strcmp(entry->commands[index].name, name) == 0)
            return static_cast<std::int32_t>(index);
    return -1;
}

ResultCode HostCommandManager::getCategoryTitle(std::int32_t category, const char16_t** title)
{
    if (title)
        *title = nullptr;
    const Category* entry = categoryAt(category, "category title");
    if (!entry || !title)
        return kInvalidArgument;
    *title = entry->title;
    return kResultOk;
}

ResultCode HostCommandManager::getCommandTitle(std::int32_t category, std::int32_t command, const char16_t** title)
{
    if (title)
        *title = nullptr;
    const Category* entry = categoryAt(category, "command title");
    // A null title fails here, before the command index is looked at, so a bad command index is
    // then neither counted nor logged as refused.
    if (!entry || !title)
        return kInvalidArgument;
    if (command < 0 || static_cast<std::size_t>(command) >= entry->commands.size()) {
        refuse(command, "command title");
        return kInvalidArgument;
    }
    *title = entry->commands[static_cast<std::size_t>(command)].title;
    return kResultOk;
}
