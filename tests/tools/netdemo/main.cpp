/*
 * Runs one network demo, picked by the first command-line word, between the libraries' start-up
 * and shut-down. One table feeds both the lookup in main and the usage text, so an entry added
 * there can be called and is listed at once. What the chosen function returns becomes the exit
 * status, except that -1 leads to the usage text and status 2.
 */
#include "Commands.h"

#include "core/base/OneTimeProcedure.h"
#include "services/ServicesLibrary.h"

#include <cstdio>
#include <cstring>

namespace {

const NetDemo::Command kCommands[] = {
    { "send", "send HOST PORT TEXT [WAIT_MS]  connect, send TEXT, print what comes back", &NetDemo::send },
    { "bind", "bind PORT [WAIT_MS]  listen (0: any port), take one connection, print what it sends", &NetDemo::bind },
    { "wait-read", "wait-read HOST PORT TIMEOUT_MS  connect and wait for input: ready or timeout", &NetDemo::waitRead },
    { "dnssd-register", "dnssd-register NAME TYPE PORT SECONDS [KEY=VALUE...]  publish a tcp service for a while",
        &NetDemo::dnssdRegister },
    { "dnssd-browse", "dnssd-browse TYPE SECONDS  report tcp services of the type found and lost",
        &NetDemo::dnssdBrowse },
    { "http-serve",
        "http-serve PORT [THREADS] [SECONDS]  HTTP server on the first free port from PORT (GET /hello, "
        "POST /echo, GET /ws.html, WebSocket echo on /ws) until a line on standard input, or its end, or the seconds",
        &NetDemo::httpServe },
    { "http-files",
        "http-files FOLDER ARCHIVE [--port PORT] [SECONDS]  serve FOLDER under /files/ and the resource "
        "ARCHIVE under /archive/ (files and listings; / redirects to /files/) from the first free port "
        "from PORT (default 8080)",
        &NetDemo::httpFiles },
    { "messenger-send",
        "messenger-send URL RECEIVER MESSAGE_ID [NAME=TEXT...]  deliver a message to a duomp URL "
        "(port 6991 when it has none)",
        &NetDemo::messengerSend },
    { "messenger-listen",
        "messenger-listen SECONDS [--message-port PORT] [--presence-port PORT] [--presence-to "
        "ADDRESS]  run the network messenger for a while, printing the presence and the messages "
        "for the receiver netdemo, then the peers (hellos go to 255.255.255.255 port 6990 unless "
        "told otherwise)",
        &NetDemo::messengerListen },
};

int usage()
{
    std::fprintf(stderr, "usage: netdemo COMMAND ARGUMENTS\n");
    for (const auto& command : kCommands)
        std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before start-up: argv[1] is read below, and there is nothing to shut down yet.
    if (argc < 2)
        return usage();
    // As a module's load entry does: the component registry first, then the init procedures.
    Services::registerLibrary();
    if (!runInitProcedures(100)) {
        std::fprintf(stderr, "netdemo: start-up failed\n");
        return 1;
    }
    // Stays -1 when no name matches, so an unknown command and one that returns -1 end alike.
    int status = -1;
    // The search goes on after a match, so names in the table must differ: two equal ones would
    // both run and the later status would count. For "netdemo bind 0" the command receives just
    // "0"; with no further words the range is empty.
    for (const auto& command : kCommands)
        if (std::strcmp(argv[1], command.name) == 0)
            status = command.run(NetDemo::Arguments(argv + 2, argv + argc));
    static_cast<void>(runTermProcedures()); // always true
    return status == -1 ? usage() : status;
}
