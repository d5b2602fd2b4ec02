#pragma once

#include "core/text/String.h"
#include "objects/CmObject.h"

#include <cstdint>

class FStream;
struct FileTypeRecord;

// What kind of content a file or stream holds, in the six descriptions that platforms and
// protocols use side by side: a display name, a four-character Mac type code, a DOS and a Unix
// extension (without the dot), a MIME type and a uniform type identifier. The four extension and
// type texts are always stored lower-cased; the name keeps its case. An empty text means "not
// given". A type is set when anything but the name is given.
//
// Beside the class stands a process-wide registry of known types and of content detectors. It is
// filled on one thread during start-up (init procedures) and only read afterwards, so it takes no
// lock; registered types live in static storage for the life of the process.
//
// Threads: one type object is used by one thread at a time.
class FFileType : public CmObject {
    DECLARE_CMOBJECT_CLASS(FFileType, CmObject, "FFileType")

    // Recognises a type from the first bytes of a stream: the type, or null. It is given the
    // bytes read and their count and must not look past them.
    using Detector = const FFileType* (*)(const std::uint8_t* bytes, std::int32_t count);

    // How many bytes detect() hands to the detectors at most.
    static constexpr std::int32_t kDetectBytes = 1024;

    FFileType() = default;
    // Each text may be null. The Mac type text gives one code byte per character (its low 8 bits),
    // the first character in the most significant byte; characters past the fourth are ignored and
    // a shorter text leaves the low bytes 0. Null or empty: no Mac type.
    FFileType(const char16_t* name, const char16_t* macType, const char16_t* dosExtension,
        const char16_t* unixExtension, const char16_t* mimeType, const char16_t* typeIdentifier);
    explicit FFileType(std::uint32_t macType);
    FFileType(const FFileType& other);
    FFileType& operator=(const FFileType& other);

    [[nodiscard]] std::uint32_t getMacType() const { return m_macType; }
    void setMacType(std::uint32_t macType) { m_macType = macType; }
    [[nodiscard]] const String& getDosExtension() const { return m_dosExtension; }
    void setDosExtension(const char16_t* extension);
    [[nodiscard]] const String& getUnixExtension() const { return m_unixExtension; }
    void setUnixExtension(const char16_t* extension);
    [[nodiscard]] const String& getMimeType() const { return m_mimeType; }
    void setMimeType(const char16_t* mimeType);
    [[nodiscard]] const String& getTypeIdentifier() const { return m_typeIdentifier; }
    void setTypeIdentifier(const char16_t* typeIdentifier);
    [[nodiscard]] const String& getName() const { return m_name; }
    void setName(const char16_t* name);

    // Copies all six fields.
    void assign(const FFileType& other);
    // No Mac type, every text empty.
    void clear();
    [[nodiscard]] bool isSet() const;

    // True when the first of these pairs in which both sides are given agrees: type identifiers,
    // DOS extensions, Mac types, Unix extensions, MIME types. Names never count.
    [[nodiscard]] bool matches(const FFileType& other) const;
    [[nodiscard]] bool matchesRecord(const FileTypeRecord& record) const;
    // Mac type, DOS extension and name from the record (texts read in the system code page); the
    // other fields become empty.
    void fromRecord(const FileTypeRecord& record);
    // Mac type, DOS extension and name, the texts cut to fit their fields and zero-terminated.
    void toRecord(FileTypeRecord& record) const;

    // matches() against another FFileType; false for null and other classes.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // Binary form: int32 Mac type, then DOS extension, Unix extension and name as string records.
    // MIME type and type identifier are not stored.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    // "MacType" (integer) when not 0, "DosType", "UnixType" and "Name" (texts) when not empty; a
    // missing key leaves the field as it was when restoring.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // --- The registry. Registration keeps the pointer (no copy, duplicates kept): the type must
    // live as long as the process.
    static void registerType(const FFileType& type);
    static void registerDetector(Detector detector);
    // The earliest registered type whose DOS or Unix extension or MIME type equals the text in any
    // case (a probe with all three set to the text); null when none does.
    [[nodiscard]] static const FFileType* findByExtension(const char16_t* text);
    // Reads up to kDetectBytes from the stream's position, goes back there, and asks the
    // detectors in registration order: the first answer, or null (also when nothing was read).
    [[nodiscard]] static const FFileType* detect(FStream& stream);
    // The same for bytes already read (at most kDetectBytes are looked at).
    [[nodiscard]] static const FFileType* detect(const std::uint8_t* bytes, std::int32_t count);
    // The built-in text type ("Text File", TEXT, txt, text/plain); not registered by itself.
    [[nodiscard]] static const FFileType& textFileType();

private:
    std::uint32_t m_macType = 0;
    String m_dosExtension;
    String m_unixExtension;
    String m_mimeType;
    String m_typeIdentifier;
    String m_name;
};
