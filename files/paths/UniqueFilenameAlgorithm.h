#pragma once

class String;

// What a unique-name algorithm asks about the folder it names something in.
class IUniqueFilenameClient {
public:
    virtual ~IUniqueFilenameClient() = default;
    // Whether stem + "." + extension (the stem alone for an empty extension) exists.
    [[nodiscard]] virtual bool exists(const String& stem, const String& extension) = 0;
    // Whether that name is acceptable (short enough).
    [[nodiscard]] virtual bool isNameValid(const String& stem, const String& extension) = 0;
};

// Finds a stem that does not exist yet. Numbered stems are the stem, "-" and the number with at
// least two digits ("a-01", "a-123"). On giving up, out is "?" and the answer false.
class IUniqueFilenameAlgorithm {
public:
    virtual ~IUniqueFilenameAlgorithm() = default;
    [[nodiscard]] virtual bool makeUnique(
        IUniqueFilenameClient& client, const String& stem, const String& extension, String& out) const = 0;
};

// The default: a number suffix of the stem is dropped; the bare stem when it is free, else the
// first free number of an unbroken run from 1 (found by doubling, then bisecting).
class UniqueFilenameAlgorithm : public IUniqueFilenameAlgorithm {
public:
    [[nodiscard]] bool makeUnique(
        IUniqueFilenameClient& client, const String& stem, const String& extension, String& out) const override;
};

// Continues a number suffix (from 0 without one): the first free number above it, never the bare
// stem ("song-03" gives "song-04").
class IncrementFilenameAlgorithm : public IUniqueFilenameAlgorithm {
public:
    [[nodiscard]] bool makeUnique(
        IUniqueFilenameClient& client, const String& stem, const String& extension, String& out) const override;
};
