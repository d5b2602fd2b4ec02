/*
 * Announces a TCP service or looks for services through the find-service manager, and reports on
 * the console. Both commands check their arguments first and return -1 for wrong usage, or 1 when
 * there is no manager. They then start the registration or the browse, run the main loop for the
 * given number of seconds and undo what they started. While browsing, a listener object turns each
 * report into a line of text.
 */
#include "Commands.h"

#include "net/discovery/INetworkServiceListener.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "platform/MainRunLoop.h"

#include <chrono>
#include <cstdio>

namespace NetDemo {

namespace {

// Prints each service found or lost, one line each.
class PrintingListener : public FObject, public INetworkServiceListener {
    DECLARE_FOBJECT_CLASS(PrintingListener, FObject, "PrintingListener")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<INetworkServiceListener>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    void serviceFound(INetworkServiceDescription* description) override
    {
        std::printf("found \"%s\" %s port %u", description->getName(), description->getHost(), description->getPort());
        for (std::int32_t index = 0; index < description->getTextRecordCount(); ++index)
            std::printf(" \"%s=%s\"", description->getTextRecordKey(index), description->getTextRecordValue(index));
        std::printf("\n");
        // Standard output is block-buffered when it goes to a pipe or a file, so without the flush
        // a reader would not see the line while the browse is still running.
        std::fflush(stdout);
    }
    void serviceLost(INetworkServiceDescription* description) override
    {
        std::printf("lost \"%s\"\n", description->getName());
        std::fflush(stdout);
    }
};

void runMainLoopFor(int seconds)
{
    Platform::MainRunLoop::instance().runFor(std::chrono::seconds(seconds));
}

} // namespace

int dnssdRegister(const Arguments& arguments)
{
    unsigned short port = 0;
    int seconds = 0;
    // The first four arguments are name, type, port and seconds. The size is tested first, so the
    // indexing after it stays in range.
    if (arguments.size() < 4 || !parsePort(arguments[2], port) || !parseCount(arguments[3], seconds))
        return -1;
    auto manager = NNetworkServiceDescription::getFindServiceManager();
    if (!manager) {
        std::fprintf(stderr, "netdemo: no find-service manager\n");
        return 1;
    }
    auto description = makeObject<NNetworkServiceDescription>(
        arguments[0].c_str(), arguments[1].c_str(), "tcp", NNetworkServiceDescription::kLocalDomain);
    description->setPort(port);
    for (std::size_t index = 4; index < arguments.size(); ++index) {
        const auto& record = arguments[index];
        const auto equals = record.find('=');
        // The split is at the first equals sign, so "path=/a=b" gives the key "path" and the value
        // "/a=b". A record without the sign or with an empty key is refused, while "key=" passes
        // an empty value on. Nothing is registered yet at this point, so returning needs no undo.
        if (equals == std::string::npos || equals == 0
            || description->setTextRecord(record.substr(0, equals).c_str(), record.substr(equals + 1).c_str()) != 0) {
            std::fprintf(stderr, "netdemo: a text record is KEY=VALUE: %s\n", record.c_str());
            return 2;
        }
    }
    if (manager->registerService(description) != 0) {
        std::fprintf(stderr, "netdemo: registration failed (is avahi-daemon running?)\n");
        return 1;
    }
    std::printf("registered \"%s\" on %s\n", description->getName(), description->getHost());
    std::fflush(stdout);
    runMainLoopFor(seconds);
    static_cast<void>(manager->unregisterService(description)); // it is registered
    return 0;
}

int dnssdBrowse(const Arguments& arguments)
{
    int seconds = 0;
    if (arguments.size() != 2 || !parseCount(arguments[1], seconds))
        return -1;
    auto manager = NNetworkServiceDescription::getFindServiceManager();
    if (!manager) {
        std::fprintf(stderr, "netdemo: no find-service manager\n");
        return 1;
    }
    auto listener = makeObject<PrintingListener>();
    static_cast<void>(manager->browse(listener, arguments[0].c_str(), "tcp")); // always 0
    runMainLoopFor(seconds);
    // Name, type and protocol repeat those given to browse(). The local reference keeps the
    // listener alive until this call is done.
    static_cast<void>(manager->stopBrowse(listener, arguments[0].c_str(), "tcp")); // it browses
    return 0;
}

} // namespace NetDemo
