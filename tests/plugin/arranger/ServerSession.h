#pragma once

#include "core/base/FUID.h"
#include "tests/host/support/ServingHostTest.h"
#include "tests/host/support/Session.h"

#include <chrono>
#include <cstdint>
#include <string>

// The stand-in host with the plug-in, and web clients (tests/peers/node/slave-session.js) that call
// it and serve their own objects, for the server tests of the arranger and the command list.
namespace BridgeServerTest {

using namespace std::chrono_literals;
using HostTest::createStep;
using HostTest::hexOf;
using HostTest::occurrences;
using HostTest::step;
using HostTest::steps;

// A web client that runs its steps and serves the objects they name.
class Session : public HostTest::Session {
public:
    Session(std::uint16_t port, const FUID& nodeID, const std::string& stepsJson)
        : HostTest::Session(port, nodeID, stepsJson, Client::Slave)
    { }
};

// Runs the stand-in host with the bundle for a test; ended with "quit", which must end it cleanly.
class HostFixture : public HostTest::ServingHostTest {
protected:
    void SetUp() override { startHost(); }
    void TearDown() override { HostTest::expectNoSanitizerReport(stopHost()); }
    void console(const std::string& line) { m_host->write(line + "\n"); }
};

} // namespace BridgeServerTest
