/*
 * Splits a console line into words at white space, tells by word count and keywords which form it
 * has, and builds the text to print. Both set forms end in setAll: one hands it the living values,
 * the other a list of one. A line with another first word gives nullopt, so the caller can tell it
 * from a value command with wrong arguments, which gets the usage text.
 */
#include "host/ValueCommands.h"

#include "host/FreeValue.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace ValueCommands {

namespace {

constexpr const char* kUsage = "usage: value | value set X | value N set X\n";

// A whole word that is a decimal number.
bool numberOf(const std::string& word, double& number)
{
    if (word.empty() || word.size() > 64)
        return false;
    char* end = nullptr;
    number = std::strtod(word.c_str(), &end);
    // The end pointer must reach the word's end, so "1.5x" is refused although strtod reads 1.5
    // from it. isfinite refuses "inf", "nan" and an overflow such as "1e999".
    return end == word.c_str() + word.size() && std::isfinite(number);
}

// A whole word that is a value's number (1 or more).
bool indexOf(const std::string& word, std::int32_t& index)
{
    // Nine digits at most keep atoi in range (999999999 fits 32 bits). A sign is no digit, so "-1"
    // fails here, and "0" fails the test below.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    index = std::atoi(word.c_str());
    return index > 0;
}

std::string line(FreeValue& value)
{
    return "value " + std::to_string(value.getNumber()) + ": " + value.describe() + "\n";
}

std::string setAll(std::vector<HostRef<FreeValue>> targets, double number)
{
    std::string printed;
    for (HostRef<FreeValue>& value : targets) {
        value->setByHost(static_cast<float>(number));
        // Described after the change, so the line shows what the value holds now.
        printed += line(*value.get());
    }
    return printed;
}

} // namespace

std::optional<std::string> run(HostValues& values, const std::string& text)
{
    std::istringstream input(text);
    std::vector<std::string> words;
    for (std::string word; input >> word;)
        words.push_back(word);
    if (words.empty() || words[0] != "value")
        return std::nullopt;
    if (words.size() == 1) {
        std::string printed;
        for (HostRef<FreeValue>& value : values.living())
            printed += line(*value.get());
        return printed.empty() ? std::string("no values yet: a client makes one by creating the value class\n")
                               : printed;
    }
    double number = 0.0;
    if (words.size() == 3 && words[1] == "set" && numberOf(words[2], number)) {
        std::vector<HostRef<FreeValue>> living = values.living();
        if (living.empty())
            return std::string("no values yet: a client makes one by creating the value class\n");
        return setAll(std::move(living), number);
    }
    std::int32_t index = 0;
    if (words.size() == 4 && indexOf(words[1], index) && words[2] == "set" && numberOf(words[3], number)) {
        HostRef<FreeValue> value = values.find(index);
        if (!value)
            return "no value " + words[1] + "\n";
        std::vector<HostRef<FreeValue>> one;
        one.push_back(value);
        return setAll(std::move(one), number);
    }
    return std::string(kUsage);
}

std::string clientChange(FreeValue& value)
{
    return "value " + std::to_string(value.getNumber()) + " changed by a client: " + value.describe() + "\n";
}

} // namespace ValueCommands
