// Runs a fuzz target without libFuzzer: every file named on the command line (or inside a named
// folder), then a fixed number of inputs generated from a fixed seed, so failures reproduce.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int generatedInputCount = 20000;
constexpr std::size_t maxGeneratedSize = 4096;

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void runOne(const std::vector<std::uint8_t>& input)
{
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

// Mutates seeds as well as making fresh bytes: a parser's deep paths need inputs that start well.
void runGenerated(const std::vector<std::vector<std::uint8_t>>& seeds)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < generatedInputCount; ++i) {
        std::vector<std::uint8_t> input;
        if (!seeds.empty() && i % 2 == 0) {
            input = seeds[random() % seeds.size()];
            const std::size_t edits = 1 + random() % 8;
            for (std::size_t e = 0; e < edits && !input.empty(); ++e)
                input[random() % input.size()] = static_cast<std::uint8_t>(byte(random));
            input.resize(random() % (input.size() + 16));
        } else {
            input.resize(random() % maxGeneratedSize);
            for (auto& b : input)
                b = static_cast<std::uint8_t>(byte(random));
        }
        runOne(input);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::vector<std::uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    seeds.push_back(readFile(entry.path()));
        } else if (std::filesystem::exists(path)) {
            seeds.push_back(readFile(path));
        }
    }
    for (const auto& seed : seeds)
        runOne(seed);
    runGenerated(seeds);
    std::cout << "replayed " << seeds.size() << " seeds and " << generatedInputCount << " generated inputs\n";
    return 0;
}
