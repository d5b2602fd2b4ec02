/*
 * Parses console lines starting with "transport", carries them out on a HostTransport and answers
 * with its state. run() splits the line into words and accepts a command only with the exact word
 * count and valid arguments; otherwise it returns the usage text and leaves the transport alone.
 * Accepted commands end in status(), so the printed line shows the state read back after the
 * change.
 */
#include "host/TransportCommands.h"

#include "host/HostTransport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace TransportCommands {

namespace {

constexpr const char* kUsage = "usage: transport [status | start | stop | locate SECONDS | loop START END | "
                               "tempo BPM | cycle|record|metronome|preroll|precount on|off]\n";

// Accepts a word only if strtod consumes all of it and the result is finite, so "12x", "inf" and
// "nan" are refused while "1e2" is 100. number may be overwritten even on false.
bool numberOf(const std::string& word, double& number)
{
    if (word.empty() || word.size() > 64)
        return false;
    char* end = nullptr;
    number = std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size() && std::isfinite(number);
}

// The switch a console word names, or -1.
int switchOf(const std::string& word)
{
    static const char* const kWords[] = { "cycle", "record", "preroll", "metronome", "precount" };
    // Paired with kWords by index: both lists must keep the same order and length, and the loop
    // bound must match. run() takes a negative result as "no switch".
    static const int kSwitches[] = { HostTransport::kCycle, HostTransport::kRecord, HostTransport::kPreRoll,
        HostTransport::kMetronome, HostTransport::kPrecount };
    for (int k = 0; k < 5; ++k)
        if (word == kWords[k])
            return kSwitches[k];
    return -1;
}

std::string number(double value)
{
    char text[64];
    // %g keeps six significant digits and drops trailing zeros: 120.0 prints as "120", 123.4567 as
    // "123.457".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

} // namespace

std::string status(HostTransport& transport)
{
    // Read once, so that the time and the bars describe the same moment even while playing.
    const double position = transport.getPosition();
    std::string line = std::string("transport: ") + (transport.isPlaying() ? "playing" : "stopped") + " at "
        + HostTransport::timeText(position) + " (" + HostTransport::barsText(position, transport.getTempo())
        + "), tempo " + number(transport.getTempo()) + ", loop " + HostTransport::timeText(transport.getLoopStart())
        + "-" + HostTransport::timeText(transport.getLoopEnd()) + ", cycle " + onOff(transport.isCycle()) + ", record "
        + onOff(transport.isRecording()) + ", metronome " + onOff(transport.isMetronomeOn()) + ", preroll "
        + onOff(transport.isPreRollOn()) + ", precount " + onOff(transport.isPrecountOn());
    const std::vector<double> slaves = transport.slaveValues();
    line += "; slaves " + std::to_string(slaves.size());
    if (!slaves.empty()) {
        line += " (";
        for (std::size_t i = 0; i < slaves.size(); ++i)
            line += (i ? ", " : "") + number(slaves[i]);
        line += ")";
    }
    line += "; displays " + std::to_string(transport.countDisplays()) + "\n";
    return line;
}

std::optional<std::string> run(HostTransport& transport, const std::string& text)
{
    // Splitting on whitespace makes extra spaces harmless.
    std::istringstream input(text);
    std::vector<std::string> words;
    for (std::string word; input >> word;)
        words.push_back(word);
    if (words.empty() || words[0] != "transport")
        return std::nullopt;
    if (words.size() == 1 || (words.size() == 2 && words[1] == "status"))
        return status(transport);
    double first = 0.0;
    double second = 0.0;
    // Each condition tests the word count before it indexes words, and range checks come after
    // numberOf() has filled in the number. Equal loop ends pass, so "loop 4 4" is accepted, but
    // "loop 4 2" gets the usage text.
    if (words.size() == 2 && words[1] == "start")
        static_cast<void>(transport.start());
    else if (words.size() == 2 && words[1] == "stop")
        static_cast<void>(transport.stop());
    else if (words.size() == 3 && words[1] == "locate" && numberOf(words[2], first) && first >= 0.0)
        transport.setPosition(first);
    else if (words.size() == 4 && words[1] == "loop" && numberOf(words[2], first) && numberOf(words[3], second)
        && first >= 0.0 && second >= first)
        transport.setLoop(first, second);
    else if (words.size() == 3 && words[1] == "tempo" && numberOf(words[2], first) && first >= 1.0 && first <= 999.0)
        transport.setTempo(first);
    else if (words.size() == 3 && switchOf(words[1]) >= 0 && (words[2] == "on" || words[2] == "off"))
        transport.setSwitch(switchOf(words[1]), words[2] == "on");
    else
        return std::string(kUsage);
    return status(transport);
}

} // namespace TransportCommands
