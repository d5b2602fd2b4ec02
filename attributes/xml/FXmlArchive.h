#pragma once

#include "attributes/archives/FAttributeArchiveBase.h"
#include "attributes/xml/FXmlParser.h"
#include "core/base/IPtr.h"
#include "core/memory/Buffer.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

class CmObject;
class FAttrList;
class FAttributes;
class FFileType;
class FNPath;
class FStream;
class FStringIDAttribute;
class FXmlArchiveParser;

// Stores an attribute set as XML under a named root element and reads it back: the form of the
// settings files. The file declares UTF-8, ends every line with CR alone and indents by three
// spaces per level:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <ROOT>
//      <int name="a" value="-5"/>
//      <float name="b" value="0.1000000000000000055511151231257827021181583404541"/>
//      <string name="c" value="x&amp;y"/>               8-bit text, mode-0 escaped
//      <string name="d" value="..." wide="true"/>       UTF-16 text as escaped UTF-8
//      <string name="e">                                 a text too long for a value: on a line of
//   ...text...                                              its own, without indentation
//      </string>
//      <member name="f"> entries </member>               a nested set
//      <list name="g" type="int|float|string|list"> <item value="..."/> or <item> entries </item> </list>
//      <bin name="h"> lines of 64 hexadecimal digits, indented by tabs </bin>
//   </ROOT>
//
// Names and 8-bit texts are written byte for byte with FXmlWriter's entity escaping; reading
// gives 8-bit texts that are plain ASCII back as 8-bit, other 8-bit texts as UTF-16 through the
// system code page. Integers, doubles (17 significant digits and more, so every double, infinities
// and -0 included, reads back exactly), nested sets, lists and byte blocks read back as written.
// Empty lists and entries marked not archived are not written.
//
// Any other object is written once, in place, with its class name, an ID and the entries of
// what its storeAttributes gives: <obj class="CLASS" name="NAME" ID="ID"> entries </obj>; every
// later use is <obj name="NAME" ID="ID"/>. IDs count from 1 within one archive. An object met
// first deeper than kMaxInPlaceLevel is written after the set, at level 1, after an empty line.
// Object lists (type "obj") hold objects in place (without a name) and <item value="ID"/> for
// objects written before (0 for a reference to nothing). Reading gives FXmlInstance placeholders
// that make their object on first request, only of the classes the archive allows, and
// FXmlReference placeholders tied to them once the document was read.
//
// The root-objects form holds the roots of the archive base instead of one set:
//   <ROOT> <rootObjects> <root name="NAME" ID="ID"/> ... <root name="NAME"> entries </root> ...
//   </rootObjects> the objects, each after an empty line </ROOT>
//
// What is written always reads back: a text goes inline only when its escaped form is shorter
// than the tokenizer's value limit; sets nested deeper than the tokenizer's depth limit are not
// written (false). Reading takes untrusted bytes: every limit of FXmlParser holds.
//
// Threads: one call on one thread; the stream is borrowed.
class FXmlArchive : public FAttributeArchiveBase {
public:
    static constexpr std::int32_t kIndentSpaces = 3;
    static constexpr std::int32_t kHexDigitsPerLine = 64;
    static constexpr std::int32_t kMaxInPlaceLevel = 7;

    // Objects read may be made of the allowed classes (by name) only.
    explicit FXmlArchive(FStream& stream, std::vector<const char*> allowedClasses = {});

    // Writes the whole document at the stream's position. False for a root name that does not
    // read back as one element name (empty, white space, markup characters), and at the first
    // entry that cannot be written or a write the stream refuses (what was written stays).
    [[nodiscard]] bool writeAttributes(const char* rootName, FAttributes& set);
    // Reads a document whose root element is rootName, adding its entries to the set (a name read
    // twice gives two entries; nested sets replace an entry of their name). False when the
    // tokenizer fails (see getError) or the root element never appears; what was read stays.
    [[nodiscard]] bool readAttributes(const char* rootName, FAttributes& set);
    // The root-objects form from and into the root lists; reading adds to them. A filter names the
    // one object root to read (null for all); latin1 reads named references with the ISO 8859-1
    // column.
    [[nodiscard]] bool write(const char* rootName);
    [[nodiscard]] bool read(const char* rootName, const char* rootFilter = nullptr, bool latin1 = false);

    // The tokenizer's error of the last read, its text and line, for messages.
    [[nodiscard]] FXmlParser::Error getError() const { return m_error; }
    [[nodiscard]] const String& getErrorText() const { return m_errorText; }
    [[nodiscard]] const String& getLineText() const { return m_lineText; }

    // --- Settings files (FXmlArchiveFiles.cpp). A file is named without folder or extension
    // ("Defaults" is "Defaults.xml" in the application's preferences folder, made when missing).
    // Names that are empty or hold "/", "\" or ".." are refused, as is every name while the
    // preferences folder is unknown. A save replaces the file crash-safely (a temporary file beside
    // it, synced, renamed over it): whatever fails, the previous file stays whole, and a failed
    // save answers false and leaves nothing behind.

    // "Tressvale XML File" (xml) and "Tressvale XML File (Backup)" (xml.backup), not registered.
    [[nodiscard]] static const FFileType& fileType();
    [[nodiscard]] static const FFileType& backupFileType();

    // The file for reading, else the copy in the bundle's Contents folder; null when neither
    // opens. The caller gives the stream back through nativeFileSystem().closeStream.
    [[nodiscard]] static FStream* openFileForReading(const char16_t* name);
    // The object's stored state (storeAttributes) as the document under the root element. With
    // ask, an existing file is replaced only when the user answers the replace question with its
    // first button.
    [[nodiscard]] static bool saveObject(const char16_t* name, const char* rootName, const CmObject& object, bool ask);
    [[nodiscard]] static bool saveAttributes(const char16_t* name, const char* rootName, FAttributes& set, bool ask);
    // The same into a file given by its path (its folder must exist).
    [[nodiscard]] static bool saveAttributesTo(const FNPath& path, const char* rootName, FAttributes& set);
    // The object restores itself from the document's root element; false when no file opens,
    // the document does not read completely, or the object refuses.
    [[nodiscard]] static bool loadObject(const char16_t* name, const char* rootName, CmObject& object);
    [[nodiscard]] static bool loadObjectFrom(FNPath& path, const char* rootName, CmObject& object);
    // Adds the document's entries to the set.
    [[nodiscard]] static bool loadAttributes(const char16_t* name, const char* rootName, FAttributes& set);
    // On an open stream: the object's state into a new set, written; a new set read, then the
    // object's restoreAttributes (without an object, whether the document read).
    [[nodiscard]] static bool writeObjectAttributes(FStream& stream, const char* rootName, const CmObject& object);
    [[nodiscard]] static bool readObjectAttributes(FStream& stream, const char* rootName, CmObject* object);

    [[nodiscard]] static bool deleteXmlFile(const char16_t* name);
    [[nodiscard]] static bool xmlFileExists(const char16_t* name);
    // Renames the file to the new name as given (no extension added); never replaces a file.
    [[nodiscard]] static bool renameXmlFile(const char16_t* name, const char16_t* newName);
    // Copies the file to its backup ("Defaults.xml.backup"), replacing an older backup safely.
    [[nodiscard]] static bool backupXmlFile(const char16_t* name);
    // Puts the backup back over the file (which must exist) and deletes the backup; false, the
    // backup kept, when any step fails.
    [[nodiscard]] static bool restoreXmlBackup(const char16_t* name);

private:
    [[nodiscard]] bool writeEntries(FAttributes& set, std::int32_t level);
    [[nodiscard]] bool writeEntry(FStringIDAttribute& entry, std::int32_t level);
    [[nodiscard]] bool writeText(const char* name, FStringIDAttribute& entry, std::int32_t level);
    [[nodiscard]] bool writeObject(const char* name, CmObject& object, std::int32_t level);
    // An object value: in place when new and not too deep, else the reference line.
    [[nodiscard]] bool writeObjectValue(const char* name, CmObject* object, std::int32_t level);
    // The object's element with its entries (name may be null).
    [[nodiscard]] bool writeObjectElement(CmObject& object, std::uint64_t id, const char* name, std::int32_t level);
    [[nodiscard]] bool writeElementFrom(
        const char* className, FAttributes& state, std::uint64_t id, const char* name, std::int32_t level);
    // Enters an object not written before under the next ID (true), or gives its ID (false).
    [[nodiscard]] bool enterWritten(CmObject& object, std::uint64_t& id);
    [[nodiscard]] bool writePending();
    void startWriting();
    [[nodiscard]] bool readWith(FXmlArchiveParser& parser);
    [[nodiscard]] bool writeList(const char* name, FAttrList& list, std::int32_t level);
    [[nodiscard]] bool writeListItems(FAttrList& list, std::int32_t level);
    [[nodiscard]] bool writeBytes(const char* name, const void* bytes, std::int64_t sizeBytes, std::int32_t level);

    // The line so far: "<", the element, and ` name="NAME"` when a name is given.
    [[nodiscard]] bool startLine(const char* element, const char* name);
    // ` name="NAME"`, escaped; nothing for null.
    [[nodiscard]] bool putName(const char* name);
    [[nodiscard]] bool putAttribute(const char* attribute, const char* value);
    // Writes indentation (level x 3 spaces, or level tabs), the line and CR.
    [[nodiscard]] bool writeLine(std::int32_t level, bool tabs = false);
    [[nodiscard]] bool writePlainLine(std::int32_t level, const char* text);

    FStream& m_stream;
    std::vector<const char*> m_allowed;
    Buffer m_line;
    // Writing: the objects written, held, with their IDs; the objects still to be written.
    std::unordered_map<const CmObject*, std::uint64_t> m_written;
    std::vector<IPtr<CmObject>> m_held;
    std::deque<CmObject*> m_pending;
    std::uint64_t m_nextId = 1;
    FXmlParser::Error m_error = FXmlParser::Error::None;
    String m_errorText;
    String m_lineText;
};
