#pragma once

#include <cstdint>
#include <string>

class FMemoryStream;

// A classic resource (a picture, cursor, data or text block) in a resource file, given by kind and
// id or by name, read into memory. This system has no resource files: no reference number names
// one, so every resource is missing, which each operation allows for.
class UResource {
public:
    enum Kind : std::int32_t { kPicture = 0, kCursor = 1, kData = 2, kText = 3 };
    // The four-character type codes of the kinds, first character in the highest byte.
    static constexpr std::uint32_t kTypeCodes[]
        = { 0x50494354 /* PICT */, 0x43555253 /* CURS */, 0x44415441 /* DATA */, 0x54455854 /* TEXT */ };
    // The id of a resource given by name.
    static constexpr std::int32_t kNamedId = -1;

    // A loaded resource's data; null when there is none.
    using Handle = const void*;

    // file: the reference number of the resource file, 0 for none.
    UResource(std::int32_t kind, std::int32_t id, std::int32_t file);
    UResource(std::int32_t kind, const char* name, std::int32_t file);
    virtual ~UResource() = default;

    // The type code of the kind; 0 for a kind that has none (4 or more, or negative).
    [[nodiscard]] static std::uint32_t typeCode(std::int32_t kind);

    // The resource's data, or null: without a file, for a resource given by name, for a kind
    // without type code, or when the file does not hold it.
    [[nodiscard]] Handle load() const;
    // The data's size in bytes; 0 when the resource cannot be loaded.
    [[nodiscard]] std::int32_t getSize() const;
    // A new memory stream over the data (caller releases); null when the resource cannot be
    // loaded or is empty.
    [[nodiscard]] FMemoryStream* createStream() const;
    // Gives back what load handed out; nothing for a resource given by name.
    void release(Handle handle) const;

    [[nodiscard]] std::int32_t getKind() const { return m_kind; }
    [[nodiscard]] std::int32_t getId() const { return m_id; }
    [[nodiscard]] const std::string& getName() const { return m_name; }
    [[nodiscard]] std::int32_t getFile() const { return m_file; }

private:
    std::int32_t m_kind;
    std::int32_t m_id;
    std::string m_name;
    std::int32_t m_file;
};
