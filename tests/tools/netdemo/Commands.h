#pragma once

#include <string>
#include <vector>

namespace HTTP {
class IRequestHandler;
}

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
int httpFiles(const Arguments& arguments);
int messengerSend(const Arguments& arguments);
int messengerListen(const Arguments& arguments);

// Runs an HTTP server with the handlers (in order) on the first free port of the ten from
// firstPort, printing "listening on port N" once it listens, until a line on standard input, its
// end, or the seconds (0: no limit). The exit status.
int serveHttp(unsigned short firstPort, int threads, int seconds, const std::vector<HTTP::IRequestHandler*>& handlers);

// A port number 0-65535, or false.
[[nodiscard]] bool parsePort(const std::string& text, unsigned short& port);
// A non-negative number that fits an int, or false.
[[nodiscard]] bool parseCount(const std::string& text, int& count);

} // namespace NetDemo
