#pragma once

#include <string>
#include <vector>

// The sub-commands of netdemo. Each takes its own arguments (after the command's name), writes
// what it sees to standard output, its errors to standard error, and answers the exit status.
namespace NetDemo {

using Arguments = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const Arguments& arguments);
};

int send(const Arguments& arguments);
int bind(const Arguments& arguments);
int waitRead(const Arguments& arguments);
int dnssdRegister(const Arguments& arguments);
int dnssdBrowse(const Arguments& arguments);
int httpServe(const Arguments& arguments);

// A port number 0-65535, or false.
[[nodiscard]] bool parsePort(const std::string& text, unsigned short& port);
// A non-negative number that fits an int, or false.
[[nodiscard]] bool parseCount(const std::string& text, int& count);

} // namespace NetDemo
