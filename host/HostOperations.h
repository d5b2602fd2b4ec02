#pragma once

#include "objects/IPluginBase.h"
#include "plugin/hostapi/IApplicationInfo.h"
#include "plugin/hostapi/IHostInformation.h"
#include "plugin/hostapi/IPlugDevice.h"
#include "plugin/hostapi/IUserInterfaceProvider.h"

#include <cstddef>
#include <cstdint>

// What the stand-in host makes of everything the plug-in's interfaces leave to the host: the IDs it
// answers, the texts it gives, the meaning of the operations without a name of their own, and its
// limits.
namespace HostOperations {

// The host context answers IHostClasses; the same object answers IApplicationInfo and
// IHostInformation. IHostClasses::createInstance makes, by class ID:
// - IUserInterfaceProvider::kClassId: a new headless user-interface provider (HeadlessUserInterface);
// - IUpdateHandler::iid: the host's one update handler (HostUpdateHandler), a reference added;
// - IDefaultPool3::iid: the host's one settings store (SettingsFile), a reference added;
// - IValue2::iid (the host value interface's ID as class ID): a new free value (FreeValue), a float
//   from 0 to 1 holding 0, whose text is the value with two decimals ("0.50"). Values are numbered
//   from 1 in the order made; each change is told to its dependents through the update handler on
//   the main run loop;
// - IHostMeterScale::kClassId, when offered (HostContext::offerMeterScale): a new HostMeterScale.
// Any other class ID: kResultFalse and null.

// IApplicationInfo's texts, and the one of IHostInformation.
inline constexpr const char16_t* kApplicationName = u"VUX Stand-in Host";
inline constexpr const char16_t* kApplicationVersion = u"1.0";
inline constexpr const char* kHostName = "VUX Stand-in Host";

// The settings section the host names in IPlugDevice::loadSettings and saveSettings.
inline constexpr const char* kDeviceSection = "VUX Remote Device";
// The settings file, unless --settings names another: in $XDG_CONFIG_HOME (or ~/.config) /
// vux-host/settings.txt. Lines "section<TAB>key<TAB>kind<TAB>value" (kind i, f, s or w; tabs,
// line ends and backslashes in texts escaped as \t \n \\). It is written whole after every change,
// into a temporary file beside it that is synced and renamed over it.
inline constexpr const char* kSettingsFolderName = "vux-host";
inline constexpr const char* kSettingsFileName = "settings.txt";
// A settings file larger than this is not read (the host starts with empty settings and reports it).
inline constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

// The factory category of the classes the host creates as devices.
inline constexpr const char* kDeviceCategory = "Device Class";

// IPlugDevice's unnamed operations, as this host uses them:
// 2 hostIdle: never called (the host has no idle cycle of its own).
// 6 getDeviceKind, 7 getMaxInstances, 8 getDeviceFlags: printed by the console's "device" command.
// 9 hasSetupView: the host asks createSetupView only when true; 10 isAvailable: the host
// initializes the device only when true.

// IUserInterfaceProvider: loadSkin reads Contents/Resources/NAME of the bundle whose loader handle
// it is given (NAME a plain file name: no '/', not "." or ".."), at most kMaxSkinBytes, and
// requires well-formed XML; kResultOk when read, kResultFalse otherwise. createView answers
// kResultOk when the loaded skin has an element with the attribute name="VIEW" (a headless host
// shows nothing), kResultFalse without a skin or such a view. The operations 1 and 3 to 7 are not
// used by this host: they answer kNotImplemented.
inline constexpr std::size_t kMaxSkinBytes = 1024 * 1024;

// The console (standard input): "quit" ends the host cleanly (settings saved, device terminated,
// bundle unloaded), as do Ctrl-C and SIGTERM; at the end of input the console stops listening and
// the host runs on. "help" lists the commands; "device" prints
// the device's answers. "value" lists the living free values ("value 1: 0.50"); "value set X" sets
// every one of them to X and "value N set X" value N alone (X a number, kept inside the value's
// range; each set value is printed). A change a client makes is printed as it is told to the
// value's dependents: "value 1 changed by a client: 0.75".

// The arranger (HostArranger; class IHostArranger::kClassId, the host's one, a reference added):
// its play order starts as Intro, Verse, Chorus; an entry's first number is the section's colour
// (ARGB), its second the repeat count (-1: until stopped). Operation 2 answers whether
// "playorderactivate" is on, 3 the section count, 4 fills a section (kInvalidArgument for an index
// outside the play order), 5 and 6 the values of "ActiveSection" and "NextActiveSection", 7 makes
// the index the next section (0; 1 for an index outside the play order), 8 hands out its values
// "ActiveSection", "NextActiveSection", "playorderactivate" (0 or 1) and "playordergridmenu" (0 to
// 15), 9 starts the play order again (section 0 active, 1 next). A change of the play order is told
// to its dependents on the main run loop. Console: "arranger" lists the play order and the values,
// "arranger sections N" changes "ActiveSection" N times (1 to 1000), "arranger add NAME COLOUR
// REPEATS" appends a section, "arranger change" tells of a change without one; a client's change of
// a value is printed: "arranger playorderactivate set by a client: 1".
//
// The command list (HostCommandManager; class IHostCommandManager::kClassId, the host's one): the
// fixed table of HostCommandManager::table(), categories Transport, Edit and Navigation (whose
// title holds a quoted word). Every index is checked against the table; one outside it is refused
// and logged ("command manager: refused index -1 (command count)"). Running a command logs
// "command run: CATEGORY / NAME", an unknown one "command unknown: CATEGORY / NAME". Console:
// "command" lists the table, "command CATEGORY NAME" runs a command as a client would.

} // namespace HostOperations
