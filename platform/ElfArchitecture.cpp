/*
 * Inspects shared objects through ordinary file reads, without loading them. One check turns the
 * header's machine into a name, the other compares the program headers with the file's size. The
 * running process's name is fixed at compile time in the same spelling, so the two names can be
 * compared directly.
 */
#include "platform/ElfArchitecture.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Ties a machine to the one ELF class accepted for it. A 32-bit object marked EM_X86_64 therefore
// gets no name.
struct KnownMachine {
    std::uint16_t machine;
    unsigned char elfClass;
    const char* name;
};

constexpr KnownMachine kKnownMachines[] = {
    { EM_X86_64, ELFCLASS64, "x86_64" },
    { EM_386, ELFCLASS32, "i_386" },
    { EM_PPC, ELFCLASS32, "ppc" },
    { EM_PPC64, ELFCLASS64, "ppc64" },
    { EM_AARCH64, ELFCLASS64, "arm64" },
};

constexpr unsigned char kOwnByteOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// Both ELF classes keep e_type and e_machine at the same offsets, right after e_ident.
bool readHeader(const char* path, unsigned char (&header)[EI_NIDENT + 4])
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    const ssize_t count = ::pread(descriptor, header, sizeof header, 0);
    ::close(descriptor);
    // A file shorter than these 20 bytes gives a short count and is refused.
    return count == ssize_t(sizeof header);
}

} // namespace

std::string sharedObjectArchitecture(const char* path)
{
    unsigned char header[EI_NIDENT + 4];
    // The byte order is checked before the two-byte fields are copied out raw, because nothing
    // below swaps them.
    if (path == nullptr || !readHeader(path, header) || std::memcmp(header, ELFMAG, SELFMAG) != 0
        || header[EI_DATA] != kOwnByteOrder || header[EI_VERSION] != EV_CURRENT)
        return {};
    std::uint16_t type = 0;
    std::uint16_t machine = 0;
    std::memcpy(&type, header + EI_NIDENT, sizeof type);
    std::memcpy(&machine, header + EI_NIDENT + 2, sizeof machine);
    if (type != ET_DYN)
        return {};
    for (const KnownMachine& known : kKnownMachines) {
        if (known.machine == machine)
            return known.elfClass == header[EI_CLASS] ? known.name : "";
    }
    return {};
}

bool sharedObjectIsWhole(const char* path)
{
    if (path == nullptr)
        return false;
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status { };
    ElfW(Ehdr) header {};
    // The entry size must match because the loop below steps through the table by
    // sizeof(ElfW(Phdr)).
    bool whole = ::fstat(descriptor, &status) == 0 && status.st_size > 0
        && ::pread(descriptor, &header, sizeof header, 0) == ssize_t(sizeof header)
        && header.e_phentsize == sizeof(ElfW(Phdr));
    const auto size = whole ? std::uint64_t(status.st_size) : 0;
    // Every program header lies in the file, and so does every byte a loaded segment takes from it.
    constexpr std::uint64_t kMostHeaders = 0xFFFF;
    // Testing e_phoff first keeps the subtraction from wrapping. With size 1000, e_phoff 64 and
    // ten headers of 56 bytes, 560 <= 936 holds.
    whole = whole && header.e_phnum <= kMostHeaders && header.e_phoff <= size
        && std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr)) <= size - header.e_phoff;
    for (std::uint64_t index = 0; whole && index < header.e_phnum; ++index) {
        ElfW(Phdr) segment {};
        whole = ::pread(descriptor, &segment, sizeof segment, off_t(header.e_phoff + index * sizeof segment))
            == ssize_t(sizeof segment);
        // Comparing with the remainder avoids overflow in p_offset + p_filesz: size 1000, offset
        // 900 and 200 bytes fail, as 200 > 100. p_memsz is left out because its zero-filled excess
        // takes nothing from the file.
        if (whole && segment.p_type == PT_LOAD)
            whole = segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset;
    }
    ::close(descriptor);
    return whole;
}

const char* runningArchitecture()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#elif defined(__i386__)
    return "i_386";
#else
#error "name this machine's architecture"
#endif
}

} // namespace Platform
