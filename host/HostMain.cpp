// The stand-in host: loads the plug-in bundle as a host does, lists its factory, creates and
// initializes the device with the host's context, runs the main run loop with a console on
// standard input, and takes everything down again on "quit", Ctrl-C or SIGTERM.
#include "host/ArrangerCommands.h"
#include "host/CommandListCommands.h"
#include "host/DeviceCommands.h"
#include "host/HostContext.h"
#include "host/HostDevices.h"
#include "host/HostOperations.h"
#include "host/PluginBundle.h"
#include "host/ProjectCommands.h"
#include "host/ServerAddresses.h"
#include "host/SettingsFile.h"
#include "host/SetupCommands.h"
#include "host/TransportCommands.h"
#include "host/ValueCommands.h"
#include "platform/MainRunLoop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The process's exit status: 2 when the bundle does not load, 3 when its device is missing,
// unusable or fails to initialize.
enum ExitCode { kExitOk = 0, kExitUsage = 1, kExitNoBundle = 2, kExitDeviceFailed = 3 };

// The only link between the signal handler and the main thread, which looks at it between and
// during its loop runs.
std::atomic<bool> g_signalled { false };

// Little is allowed inside a signal handler, so it just sets the flag; the shutdown itself happens
// later in runDevice.
void onSignal(int)
{
    g_signalled.store(true);
}

struct Options {
    bool list = false;
    bool meterScale = false;
    // Empty means the default path, which main fills in.
    std::string settingsPath;
    std::string bundle;
};

// Accepts options and the bundle in any order but exactly one bundle. "--settings" takes the next
// argument whatever it looks like; as the last argument it matches no branch and fails the parse,
// as do unknown options and a second folder.
bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--list")
            options.list = true;
        else if (argument == "--meter-scale")
            options.meterScale = true;
        else if (argument == "--settings" && i + 1 < argc)
            options.settingsPath = argv[++i];
        else if (!argument.empty() && argument[0] != '-' && options.bundle.empty())
            options.bundle = argument;
        else
            return false;
    }
    return !options.bundle.empty();
}

// $XDG_CONFIG_HOME/vux-host/settings.txt (or ~/.config/...), the folder made private when missing.
std::string defaultSettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is ignored, and an unset or empty HOME becomes /root. The mkdir
    // results are not looked at because a folder that already exists also makes the call fail.
    std::string folder = config && *config == '/' ? config : std::string(home && *home ? home : "/root") + "/.config";
    ::mkdir(folder.c_str(), 0700);
    // mkdir creates one level at a time, so the parent has to be made before this folder.
    folder += std::string("/") + HostOperations::kSettingsFolderName;
    ::mkdir(folder.c_str(), 0700);
    return folder + "/" + HostOperations::kSettingsFileName;
}

// The console: lines from standard input, read without blocking from a main-loop timer.
class Console {
public:
    static constexpr std::size_t kMaxLineBytes = 1024;

    // Keeps references only, so the context that owns these objects must outlive the console.
    Console(HostValues& values, HostDeviceTree& devices, HostTransport& transport)
        : m_values(values)
        , m_devices(devices)
        , m_transport(transport)
    { }

    // Reads what is there; true when a "quit" came.
    bool poll(IPlugDevice* device)
    {
        while (m_open) {
            pollfd input { STDIN_FILENO, POLLIN, 0 };
            // A timeout of 0 makes this a mere look: with nothing to read, the timer callback
            // returns at once and the main loop goes on.
            if (::poll(&input, 1, 0) <= 0)
                return false;
            char buffer[512];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            // A read error closes the console just as end of input does. A last line without a
            // newline is not run.
            if (got <= 0) {
                m_open = false; // end of input: the host runs on
                return false;
            }
            for (ssize_t i = 0; i < got; ++i) {
                if (buffer[i] != '\n') {
                    // Keeps one byte more than the limit, so command() can tell a line that is too
                    // long, while the rest is dropped. A 1024-byte line ending in a carriage
                    // return reaches 1025 here and fits again after trimming.
                    if (m_line.size() < kMaxLineBytes + 1)
                        m_line += buffer[i];
                    continue;
                }
                const bool quit = command(m_line, device);
                m_line.clear();
                // Whatever follows "quit" in the buffer is discarded.
                if (quit)
                    return true;
            }
        }
        return false;
    }

private:
    // Returns true for "quit" only. Each command group is offered the line in turn and an empty
    // optional passes it on, so the first group that answers wins and a new group's place in the
    // chain matters.
    bool command(std::string line, IPlugDevice* device)
    {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.size() > kMaxLineBytes)
            std::cout << "command too long" << std::endl;
        else if (line == "quit")
            return true;
        else if (line == "help" || line.empty())
            std::cout
                << "commands: quit, device, value, value set X, value N set X, device.remove PATH, device.check, help"
                << "; setup open, setup show, setup set NAME VALUE, setup apply, setup close"
                << "; projects: status, project.add P, project.activate P, project.remove P, project.touch OBJ"
                << "; transport [start | stop | locate S | loop A B | tempo T | "
                   "cycle|record|metronome|preroll|precount on|off]"
                << "; arranger, arranger sections N, arranger add NAME COLOUR REPEATS, arranger change"
                << "; command, command CATEGORY NAME" << std::endl;
        else if (line == "device")
            std::cout << "device type \"" << device->getDeviceTypeName() << "\", kind " << device->getDeviceKind()
                      << ", instances " << device->getMaxInstances() << ", flags " << device->getDeviceFlags()
                      << ", setup view " << device->hasSetupView() << std::endl;
        else if (std::optional<std::string> printed = ValueCommands::run(m_values, line))
            std::cout << *printed << std::flush;
        else if (std::optional<std::string> printed = ProjectCommands::run(line))
            std::cout << *printed << std::flush;
        else if (std::optional<std::string> shown = setup.run(*device, line))
            std::cout << *shown << std::flush;
        else if (std::optional<std::string> devices = DeviceCommands::run(m_devices, line))
            std::cout << *devices << std::flush;
        else if (std::optional<std::string> printed = TransportCommands::run(m_transport, line))
            std::cout << *printed << std::flush;
        else if (std::optional<std::string> printed = ArrangerCommands::run(line))
            std::cout << *printed << std::flush;
        else if (std::optional<std::string> printed = CommandListCommands::run(line))
            std::cout << *printed << std::flush;
        else
            std::cout << "unknown command \"" << line << "\" (help lists them)" << std::endl;
        return false;
    }

public:
    // Public so that runDevice can close the setup while the device still exists.
    SetupCommands setup;

private:
    HostValues& m_values;
    HostDeviceTree& m_devices;
    HostTransport& m_transport;
    bool m_open = true;
    std::string m_line;
};

// The device's server listens once initialize returned; a moment is allowed for it all the same.
void printServerAddress()
{
    auto& loop = Platform::MainRunLoop::instance();
    std::vector<std::uint16_t> ports = ServerAddresses::listeningPorts();
    // Waits at most 20 times 100 ms, about two seconds, and stops early on a signal. Running the
    // loop instead of sleeping lets main-thread work go on meanwhile.
    for (int wait = 0; ports.empty() && wait < 20 && !g_signalled.load(); ++wait) {
        static_cast<void>(loop.runUntil([] { return g_signalled.load(); }, 100ms));
        ports = ServerAddresses::listeningPorts();
    }
    if (ports.empty()) {
        std::cout << "vux-host: the device's server is not listening (its ports may all be busy); the console "
                     "still answers"
                  << std::endl;
        return;
    }
    for (const std::uint16_t port : ports)
        std::cout << "vux-host: serving at " << ServerAddresses::addressText(port) << std::endl;
}

// Runs the device from creation to release and returns the exit code. The bundle has to stay
// loaded throughout, since the device's code lives in it.
int runDevice(PluginBundle& bundle, SettingsFile* settings, const Options& options)
{
    // The context learns the folder through this callback, which knows just this bundle's handle
    // and answers an empty string for others. It refers to the bundle, which main keeps longer
    // than this call.
    auto* context = new HostContext(settings,
        [&bundle](void* handle) { return handle == bundle.getHandle() ? bundle.getFolder() : std::string(); });
    // Takes over the reference that comes with new, so every return below gives it back without an
    // explicit release.
    HostRef<HostContext> contextRef = HostRef<HostContext>::adopt(context);
    context->offerMeterScale(options.meterScale);
    // What callers asked of the devices wrongly is printed as it happens.
    context->getDevices()->setLog([](const std::string& line) { std::cout << line << std::endl; });
    std::string error;
    auto* base = static_cast<IPluginBase*>(bundle.createDevice(IPluginBase::iid.bytes(), error));
    if (!base) {
        std::cerr << "vux-host: " << error << std::endl;
        return kExitDeviceFailed;
    }
    void* queried = nullptr;
    IPlugDevice* device = nullptr;
    // A successful query adds a second reference, which is why the later exits release both device
    // and base.
    if (base->queryInterface(IPlugDevice::iid.bytes(), &queried) == kResultOk)
        device = static_cast<IPlugDevice*>(queried);
    // Nothing has been initialized yet, so this exit releases without calling terminate.
    if (!device || !device->isAvailable()) {
        std::cerr << "vux-host: the plug-in's device class is no usable device" << std::endl;
        if (device)
            device->release();
        base->release();
        return kExitDeviceFailed;
    }
    // In place before initialize and removed after terminate, on the failing path as well, so the
    // project commands have their object for the device's whole run.
    ProjectCommands::install(&context->getProjects());
    // The context has several interface bases; the cast picks the one the device receives.
    const ResultCode started = base->initialize(static_cast<IHostClasses*>(context));
    if (started != kResultOk) {
        const std::string skinError = context->getSkinError();
        std::cerr << "vux-host: the device did not start (initialize answered " << started << ")"
                  << (skinError.empty() ? "" : ": " + skinError) << std::endl;
        // terminate is called even though initialize failed, and before the references go.
        // Settings are not saved on this path.
        base->terminate();
        ProjectCommands::install(nullptr);
        device->release();
        base->release();
        return kExitDeviceFailed;
    }
    // Loading comes after a successful initialize, and the matching save comes before terminate.
    device->loadSettings(HostOperations::kDeviceSection);
    std::cout << "vux-host: device \"" << device->getDeviceTypeName() << "\" running; settings in "
              << settings->getPath() << std::endl;
    printServerAddress();
    std::cout << "vux-host: type \"quit\" or press Ctrl-C to end" << std::endl;

    Console console(context->getValues(), *context->getDevices(), context->getTransport());
    // The sessions are named locals so that they last until the function returns; being declared
    // after contextRef, they are destroyed before it lets go of the context.
    ArrangerCommands::Session arrangerSession(context->getArranger());
    CommandListCommands::Session commandSession(context->getCommandManager());
    context->getValues().setListener(
        [](FreeValue& value) { std::cout << ValueCommands::clientChange(value) << std::flush; });
    bool quit = false;
    auto& loop = Platform::MainRunLoop::instance();
    // The lambda refers to quit, console and device, so the timer must be stopped before they go.
    // Once quit is set, the short circuit keeps it from reading more input.
    const auto consoleTimer = loop.startTimer(50ms, [&] { quit = quit || console.poll(device); });
    // The handler only sets a flag, so each run is limited to 100 ms and the flag is then looked
    // at again.
    while (!quit && !g_signalled.load())
        static_cast<void>(loop.runUntil([&] { return quit || g_signalled.load(); }, 100ms));
    static_cast<void>(loop.stopTimer(consoleTimer)); // on the main thread: gone at once

    std::cout << "vux-host: ending" << std::endl;
    // The order matters from here: output is silenced and the setup closed while the device still
    // runs, settings are saved before terminate, and the references are released last.
    context->getValues().setListener({});
    console.setup.close();
    context->getDevices()->setLog({});
    device->saveSettings(HostOperations::kDeviceSection);
    base->terminate();
    ProjectCommands::install(nullptr);
    context->getTransport().shutDown();
    // The changes of free values told later are told now (nobody follows them any more), so that
    // none waits in the loop after the device went.
    loop.runFor(10ms);
    device->release();
    base->release();
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: vux-host [--list] [--meter-scale] [--settings FILE] BUNDLE_FOLDER" << std::endl;
        return kExitUsage;
    }
    // Done before anything else uses the run loop, whose timers and waits belong to this thread.
    Platform::MainRunLoop::instance().designateCurrentThreadAsMain();
    // The empty braces zero the structure, so no flags are set and an interrupted call may return
    // EINTR, which the console's read retries.
    struct sigaction action { };
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    PluginBundle bundle;
    std::string error;
    if (!bundle.load(options.bundle, error)) {
        std::cerr << "vux-host: " << error << std::endl;
        return kExitNoBundle;
    }
    // Listing ends here, before a settings file is opened or a device is created.
    if (options.list) {
        bundle.list(std::cout);
        bundle.unload();
        return kExitOk;
    }
    auto* settings = new SettingsFile(options.settingsPath.empty() ? defaultSettingsPath() : options.settingsPath);
    HostRef<SettingsFile> settingsRef = HostRef<SettingsFile>::adopt(settings);
    // Not fatal: the device still runs, and error holds the reason that is printed.
    if (!settings->load(error))
        std::cerr << "vux-host: settings not used (nothing will be saved): " << error << std::endl;
    const int code = runDevice(bundle, settings, options);
    // Only after runDevice has returned, when its references to the plug-in's objects are
    // released: unloading earlier would take away code still to be called.
    bundle.unload();
    return code;
}
