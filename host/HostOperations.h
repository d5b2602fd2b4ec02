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
// - ValueClassIds::kIntDefValue, ValueClassIds::kStringValue, ITableControl::kClassId: a new
//   control of a view (ViewControl): an on/off switch (0 or 1), a text, a table.

// - IHostMeterScale::kClassId, when offered (HostContext::offerMeterScale): a new HostMeterScale;
// - IHostDeviceList::kClassId: a new device list over the host's one device tree (below).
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

// Projects (HostProjects.h): IHostClasses::createInstance makes, by class ID:
// - IHostProjectInformation::iid: the host's one project information, a reference added. It starts
//   with project P1, active; each project has the tracks "P1.t1" (colour 0x123456) and "P1.t2" (audio tracks), the
//   tempo track "P1.tempo" and the marker track "P1.markers";
// - IHostProjectConverter::iid, when offered (HostContext::offerConverter): a converter that serves
//   every project or none and converts a value v to 2v + 1.
// The project's six scratch operations: readDouble and readFloat answer the value writeDouble wrote
// (0 at first), trigger counts, readInteger answers that count, sendText keeps the text; each call is
// printed ("project P1: writeDouble 0.25"). getContext notes a call that comes off the main thread.
// Console: "status" prints "projects: N, active NAME, sinks N"; "project.add NAME" opens a project
// (not active; the sinks hear projectAdded); "project.activate NAME" makes it the active one (the
// previous one is deactivated first); "project.remove NAME" closes it (an active one is no longer
// active; the sinks hear projectRemoved); "project.touch OBJECT" marks the object (a project, or a
// track by title) changed and tells the project's change through the update handler (a tempo track
// also reports a tempo change).

// The setup view (SetupCommands): "setup open" asks the device for its setup view in a window of
// the console's (a HeadlessWindow; the host object handed along notes edits) and shows it; "setup
// show" prints each named control of the skin's view in order: "setup NAME: VALUE (enabled)" or
// "(disabled)", a switch as 0 or 1, a text quoted (quotes, backslashes and control characters
// escaped), a secret field (secret="true") as "(hidden)", a table as "setup NAME: N rows" and
// "setup NAME row R: name "TEXT" connected 0|1" per row. "setup set NAME VALUE" edits a switch
// (0 or 1) or a text field (VALUE to the line's end, UTF-8; nothing after NAME empties it) as a
// user would, telling the controller; labels, tables and disabled controls refuse. "setup apply"
// applies the view and saves the device's settings; "setup close" lets the view go (as does
// "quit", before the device terminates).

// The devices (HostDevices.h): IHostClasses::createInstance with IHostDeviceList::kClassId makes a
// new device list over the host's one device tree, made on first use with these devices (numbers
// in brackets, paths are the names from the top joined by "/"):
// - "Mixer" [1], title "Main Mixer", texts "Left" and "Right", a meter list without meters; its
//   children: "Channel 1" [2] (title "Channel One", text "Input 1", meters reading 1.0 and 0.0),
//   an empty slot (the host answers null for it), "Channel 2" [3] (title "Channel Two", no meters);
// - "a\b" [4], title "Backslashed"; its children "x\y" [5], "Dup" [6], "Dup" [7], "case" [8].
// Every device has the value "volume" (index 0), a free value made on first use. getNumberFor
// answers the number of the first top-level device of the name (0 for none); getDeviceFor the
// top-level device of the name after index others of it; getNumberAt the number of the child at
// the index; getTextAtPair "NAME FIRST,SECOND". The title, text, path and text-pair getters share
// one buffer: two of them running at once is logged as "host: overlapping calls on the devices'
// shared text buffer ...". An index outside what the host has (device list, children, meters; a
// negative value index) is logged as "host: no such index N asked of ...". Logged lines are
// printed.
// The console's "device.remove PATH" takes the device and its subtree out of the tree, tells each
// (the deepest first) going away (message 2) to its dependents, then lets go of them;
// "device.check" prints "devices: N overlapping shared-buffer calls, numbers asked M times".
// "--meter-scale" makes createInstance offer the host's meter scale.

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
