/*
 * Turns console lines into calls on the installed project object and returns the text to print.
 * The object is borrowed through an atomic pointer, so it must outlive its installation;
 * installing null turns the commands off.
 */
#include "host/ProjectCommands.h"

#include "host/HostProjects.h"

#include <atomic>
#include <iostream>

namespace ProjectCommands {

namespace {

std::atomic<HostProjectInformation*> s_projects { nullptr };

// The rest of the line after the command word and one space, or nothing when it is not that command.
std::optional<std::string> argumentOf(const std::string& line, const std::string& command)
{
    if (line == command)
        return std::string();
    // The space is part of the comparison, so "project.add Demo" gives "Demo" while
    // "project.addDemo" is no match. The bare word gives an empty argument, which project.add
    // passes on and the other commands answer with their usage.
    if (line.compare(0, command.size() + 1, command + " ") != 0)
        return std::nullopt;
    return line.substr(command.size() + 1);
}

} // namespace

void install(HostProjectInformation* projects)
{
    // The old log is cleared before the new one is set, so installing the same object again leaves
    // it logging.
    if (HostProjectInformation* previous = s_projects.exchange(projects))
        previous->setLog({});
    if (projects)
        projects->setLog([](const std::string& line) { std::cout << line << std::endl; });
}

std::optional<std::string> run(const std::string& line)
{
    HostProjectInformation* projects = s_projects.load();
    if (!projects)
        return std::nullopt;
    if (line == "status")
        return projects->status() + "\n";
    if (auto name = argumentOf(line, "project.add"))
        return projects->add(*name) + "\n";
    if (auto name = argumentOf(line, "project.activate"))
        return (name->empty() ? "usage: project.activate NAME" : projects->activate(*name)) + "\n";
    if (auto name = argumentOf(line, "project.remove"))
        return (name->empty() ? "usage: project.remove NAME" : projects->remove(*name)) + "\n";
    if (auto name = argumentOf(line, "project.touch"))
        return (name->empty() ? "usage: project.touch OBJECT" : projects->touch(*name)) + "\n";
    return std::nullopt;
}

} // namespace ProjectCommands
