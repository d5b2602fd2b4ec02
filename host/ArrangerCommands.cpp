/*
 * Turns one console line into calls on a HostArranger and a text answer. The line is split at
 * whitespace, and its words select the command: a line that doesn't begin with "arranger" gives
 * nothing, and an arranger line that fits no command gives the usage text. Session puts its
 * arranger in g_session, where the one-argument run finds it, and installs the listener that
 * prints clients' changes.
 */
#include "host/ArrangerCommands.h"

#include "host/HostArranger.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

namespace ArrangerCommands {

namespace {

// The console's session (main thread only).
HostArranger* g_session = nullptr;

constexpr const char* kUsage
    = "usage: arranger | arranger sections N | arranger add NAME COLOUR REPEATS | arranger change\n";
constexpr std::int32_t kMaxChanges = 1000;

// A whole word that is a decimal number within [minimum, maximum].
bool numberOf(const std::string& word, long long minimum, long long maximum, long long& number)
{
    // Twelve characters hold -2147483648 and 4294967295, the widest limits asked for below, and
    // are too few to overflow a long long, so strtoll needs no range check.
    if (word.empty() || word.size() > 12)
        return false;
    char* end = nullptr;
    number = std::strtoll(word.c_str(), &end, 10);
    // The end test refuses trailing characters: "12x" stops at the x.
    return end == word.c_str() + word.size() && number >= minimum && number <= maximum;
}

std::string listing(HostArranger& arranger)
{
    std::ostringstream out;
    std::int32_t index = 0;
    for (const HostArranger::Section& section : arranger.sections())
        out << "arranger section " << index++ << ": " << std::string(section.name.begin(), section.name.end())
            << " colour " << section.colour << " repeats " << section.repeats << "\n";
    for (const char* name : { "ActiveSection", "NextActiveSection", "playorderactivate", "playordergridmenu" })
        out << "arranger " << name << " " << arranger.valueOf(name) << "\n";
    return out.str();
}

} // namespace

std::optional<std::string> run(const std::string& line)
{
    if (!g_session)
        return std::nullopt;
    return run(*g_session, line);
}

std::optional<std::string> run(HostArranger& arranger, const std::string& text)
{
    std::istringstream input(text);
    std::vector<std::string> words;
    for (std::string word; input >> word;)
        words.push_back(word);
    if (words.empty() || words[0] != "arranger")
        return std::nullopt;
    if (words.size() == 1)
        return listing(arranger);
    long long number = 0;
    if (words.size() == 3 && words[1] == "sections" && numberOf(words[2], 1, kMaxChanges, number)) {
        arranger.changeActiveSection(static_cast<std::int32_t>(number));
        return "arranger ActiveSection changed " + words[2] + " times\n";
    }
    long long colour = 0;
    long long repeats = 0;
    // A number out of range or a name of 128 bytes or more fails this condition and falls through
    // to the usage text. Once it holds, both casts below keep the value.
    if (words.size() == 5 && words[1] == "add" && words[2].size() < 128 && numberOf(words[3], 0, 0xFFFFFFFFLL, colour)
        && numberOf(words[4], INT32_MIN, INT32_MAX, repeats)) {
        HostArranger::Section section { std::u16string(words[2].begin(), words[2].end()),
            static_cast<std::uint32_t>(colour), static_cast<std::int32_t>(repeats) };
        if (!arranger.addSection(std::move(section)))
            return std::string("arranger: the play order is full\n");
        return "arranger section added: " + words[2] + "\n";
    }
    if (words.size() == 2 && words[1] == "change") {
        arranger.tellChanged();
        return std::string("arranger change told\n");
    }
    return std::string(kUsage);
}

Session::Session(HostArranger& arranger)
    : m_arranger(arranger)
{
    g_session = &m_arranger;
    m_arranger.getValues().setListener([this](FreeValue& value) {
        std::cout << "arranger " << m_arranger.nameOf(value) << " set by a client: " << value.getValue() << std::endl;
    });
}

Session::~Session()
{
    g_session = nullptr;
    // The listener captures this session, so it must be taken out before the session is gone.
    m_arranger.getValues().setListener({});
}

} // namespace ArrangerCommands
