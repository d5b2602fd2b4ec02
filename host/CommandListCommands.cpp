/*
 * Runs the console's command lines against a HostCommandManager. The word alone lists the static
 * table, which needs no manager state; with a category and a name it executes that command. The
 * result of an execution isn't in the returned text: it reaches the console through the listener
 * that Session installs, while g_session gives the one-argument run its manager.
 */
#include "host/CommandListCommands.h"

#include "host/HostCommandManager.h"

#include <iostream>
#include <sstream>
#include <vector>

namespace CommandListCommands {

namespace {

// The console's session (main thread only).
HostCommandManager* g_session = nullptr;

std::string narrow(const char16_t* text)
{
    std::string out;
    // Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two; a null text
    // gives an empty string.
    for (; text && *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

std::string listing()
{
    std::ostringstream out;
    for (const HostCommandManager::Category& category : HostCommandManager::table()) {
        out << "command category " << category.name << " \"" << narrow(category.title) << "\"\n";
        for (const HostCommandManager::Command& command : category.commands)
            out << "command " << category.name << " / " << command.name << "\n";
    }
    return out.str();
}

} // namespace

std::optional<std::string> run(const std::string& line)
{
    if (!g_session)
        return std::nullopt;
    return run(*g_session, line);
}

std::optional<std::string> run(HostCommandManager& manager, const std::string& text)
{
    std::istringstream input(text);
    std::string word;
    if (!(input >> word) || word != "command")
        return std::nullopt;
    std::string category;
    if (!(input >> category))
        return listing();
    std::string name;
    // The name is the rest of the line, so it may hold spaces: "command A B C" gives category "A"
    // and name "B C".
    std::getline(input, name);
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first);
    if (name.empty())
        return std::string("usage: command | command CATEGORY NAME\n");
    static_cast<void>(manager.executeCommand(category.c_str(), name.c_str())); // logged either way
    // Empty rather than nothing, since the line was a command and has been handled.
    return std::string();
}

Session::Session(HostCommandManager& manager)
    : m_manager(manager)
{
    g_session = &m_manager;
    m_manager.setListener([](const std::string& line) { std::cout << line << std::endl; });
}

Session::~Session()
{
    g_session = nullptr;
    m_manager.setListener({});
}

} // namespace CommandListCommands
