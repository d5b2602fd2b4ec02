/*
 * Checks how the architecture of a shared object is read from its ELF header. Most cases are
 * made-up headers written to a temporary file, each differing from an accepted one in a single
 * respect or not being ELF at all; the last test reads a real file, the one that contains the
 * function under test.
 */
#include "platform/ElfArchitecture.h"
#include "platform/DynamicLoader.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <fstream>
#include <vector>

using namespace Platform;

namespace {

// The first 64 bytes of an ELF file with the given identity and header fields; the rest zero.
std::vector<char> elfHeader(unsigned char elfClass, unsigned char byteOrder, std::uint16_t type, std::uint16_t machine)
{
    // 64 bytes is the size of the 64-bit ELF header; the 32-bit one is shorter and fits as well.
    std::vector<char> bytes(64, 0);
    std::memcpy(bytes.data(), ELFMAG, SELFMAG);
    bytes[EI_CLASS] = char(elfClass);
    bytes[EI_DATA] = char(byteOrder);
    bytes[EI_VERSION] = EV_CURRENT;
    // The type follows the 16 identity bytes and the machine follows the type, at offsets 16 and
    // 18. Both are copied in the byte order of the running machine, whatever byteOrder says.
    std::memcpy(bytes.data() + EI_NIDENT, &type, sizeof type);
    std::memcpy(bytes.data() + EI_NIDENT + 2, &machine, sizeof machine);
    return bytes;
}

} // namespace

TEST(ElfArchitecture, NamesTheMachineOfSharedObjectsOnly)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    struct Case {
        const char* label;
        std::vector<char> bytes;
        const char* name;
    };
    // A name needs all of these together: type ET_DYN, little-endian data, a known machine and the
    // class that fits it. The third column is empty where one is not met.
    const Case cases[] = {
        { "x86-64 shared object", elfHeader(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64), "x86_64" },
        { "i386 shared object", elfHeader(ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386), "i_386" },
        { "aarch64 shared object", elfHeader(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64), "arm64" },
        { "x86-64 machine in a 32-bit file", elfHeader(ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_X86_64), "" },
        { "x86-64 relocatable object", elfHeader(ELFCLASS64, ELFDATA2LSB, ET_REL, EM_X86_64), "" },
        { "x86-64 plain executable", elfHeader(ELFCLASS64, ELFDATA2LSB, ET_EXEC, EM_X86_64), "" },
        { "foreign byte order", elfHeader(ELFCLASS64, ELFDATA2MSB, ET_DYN, EM_X86_64), "" },
        { "unnamed machine", elfHeader(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_RISCV), "" },
        { "text", std::vector<char>(64, 'x'), "" },
        { "short file", std::vector<char>(10, 0), "" },
    };
    for (const Case& c : cases) {
        const auto file = folder.path() / "object.so";
        // One file serves all cases, so it must be truncated: the 10-byte case would otherwise
        // keep the tail of the 64 bytes before it.
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(c.bytes.data(), std::streamsize(c.bytes.size()));
        EXPECT_EQ(sharedObjectArchitecture(file.c_str()), c.name) << c.label;
    }
    EXPECT_EQ(sharedObjectArchitecture((folder.path() / "missing.so").c_str()), "");
    EXPECT_EQ(sharedObjectArchitecture(nullptr), "");
}

TEST(ElfArchitecture, TheRunningPlatformLibraryIsOfTheRunningArchitecture)
{
    // The function's own address leads to the file it was loaded from, which the running process
    // must match.
    const std::string library = sharedObjectFileOf(reinterpret_cast<const void*>(&sharedObjectArchitecture));
    ASSERT_FALSE(library.empty());
    EXPECT_STREQ(sharedObjectArchitecture(library.c_str()).c_str(), runningArchitecture());
}
