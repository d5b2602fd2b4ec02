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

// The transport (HostTransport): IHostClasses::createInstance with IHostTransport::kClassId gives
// the host's one transport, a reference added; it also answers IHostTransportObservers and
// IHostValueContainer. Positions and times are in seconds, from 0 to kTransportLength; a position
// that is negative or not finite changes nothing. Its operations:
//  1 start: plays from the position (true; already playing changes nothing)
//  2 stop: stands still where it is (true)
//  3 isPlaying
//  4 record(on): sets the "record" switch; answers the switch
//  5 isRecording: the "record" switch
//  6 getPosition
//  7 setPosition: locates (playing goes on from there)
//  8 getLoopStart          9 setLoopStart
// 10 setLoop(start, end): end below start changes nothing
// 11 getLoopEnd           12 getLength: kTransportLength
// 13 setCycle(on), 14 isCycle: the "cycle" switch; while it is on, playing past the loop end jumps
//    back to the loop start
// 15 getTempo (beats per minute, 120 at start), 16 setTempo (1 to 999, else nothing)
// 17 isMetronomeOn, 18 setMetronomeOn: the "metronomeOn" switch
// 19 getPreRollTime, 20 setPreRollTime (0 to 60 s, else nothing)
// 21 isPreRollOn, 22 setPreRollOn: the "preRoll" switch
// 23 isPrecountOn, 24 setPrecountOn: the "precountOn" switch
// 25 isPunchIn, 26 setPunchIn; 27 isPunchOut, 28 setPunchOut: kept, with no other effect
// 29 findValue(name): the named value, borrowed, or null
// The engine thread moves the position every kTransportStepMs while playing and is the only thread
// that calls slaves and displays: a display is told each new position (never while the position
// stands still); a slave is told 1 started, 2 stopped, 3 located (the new position), 4 loop changed
// (start, end, position) and 5 cycle jump, in the order they happened. IHostTransportObservers 8
// answers the position; taking a slave or display back (31, 33) waits for a call in progress.
// IHostValueContainer 6 and operation 29 name the values "cycle", "record", "preRoll",
// "metronomeOn", "precountOn" (integers 0 or 1, text "0" or "1"), "time" (the position, text
// "M:SS.mmm", also answering IHostTime; float maximum kTransportLength unless a client sets
// another) and "time2" (the position, text "bar.beat.sixteenth" in 4/4 at the tempo). Switch
// changes, and the position while it moves, are told to the values' dependents on the main run
// loop (one telling waiting at most per value).
inline constexpr double kTransportLength = 3600.0;
inline constexpr int kTransportStepMs = 10;

// The console's "transport" prints the transport's state, with the registered slaves' values and
// the number of displays: "transport: stopped at 0:02.500 (2.1.1), tempo 120, loop 0:00.000-0:04.000,
// cycle off, ...; slaves 1 (2.5); displays 0". "transport start", "stop", "locate S", "loop A B",
// "tempo T", and "cycle", "record", "metronome", "preroll", "precount" with "on" or "off" act, then
// print the state.

} // namespace HostOperations
