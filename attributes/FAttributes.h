#pragma once

#include "attributes/AttributeList.h"
#include "core/text/IAttributes2.h"
#include "objects/CmObject.h"
#include "objects/IAttributeSet.h"

#include <cstdint>
#include <string>

class AttributeVariant;
class FAttrList;
class FStringIDAttribute;
class FXmlObject;
class IntIDAttributeList;
namespace Attributes::detail {
struct PlaceholderTable;
}

// The general container of named, typed values: integers, doubles, 8-bit and UTF-16 texts,
// objects, nested sets, lists of each kind (FIntList, FFloatList, FStringList, FObjectList,
// FSubList) and byte blocks (CmBuffer copies, FAttrBuffer references, FMemoryStream contents).
// Objects store and restore their state through it (IAttributeSet), components through
// IAttributes2.
//
// Entries keep the order in which they were first added; setting a name again keeps its place.
// Names are 8-bit, compared case-sensitively. Reading a name of another kind gives what a missing
// name gives, and is no error. An interface value whose object is a library object reads as that
// object. Returned pointers are borrowed from the set unless a reference is named.
//
// Two sets can share one entry list (storeAttributes, restoreAttributes) and then see each other's
// changes. The class registry makes a set by "FAttributes", by its stored name "Attributes" and by
// the IAttributes and IAttributes2 IDs.
//
// Threads: no lock; one thread at a time, sharing sets included.
class FAttributes : public CmObject, public IAttributes2, public IAttributeSet {
    DECLARE_FOBJECT_CLASS(FAttributes, CmObject, "FAttributes")
    DECLARE_FOBJECT_REFCOUNT(CmObject)
    // Not const: the alias record makes "Attributes" the name sets are stored under.
    static MetaClass kMetaClass;
    [[nodiscard]] const MetaClass* getMetaClass() const override { return &kMetaClass; }

    FAttributes() = default;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // The list this set shares with a target: the target drops its own list and takes this one.
    // False when the target is not an FAttributes.
    [[nodiscard]] bool storeAttributes(IAttributeSet& target) const override;
    // The mirror: this set takes the source's list.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& source) override;
    // A new set with clones of every entry not marked kNotCopied, in order.
    [[nodiscard]] IPtr<CmObject> clone() const override;
    // The set's binary body (FBinArchive) at the archive's position; reading adds to the entries.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;

    // Setting (true unless said otherwise). Add flags as for AttributeList.
    [[nodiscard]] bool setInt(const char* name, std::int64_t value, std::int32_t addFlags = 0) override;
    [[nodiscard]] bool setFloat(const char* name, double value) override;
    // Copy true: an owned copy; false: the caller's pointer. A null text removes the entry: false.
    [[nodiscard]] bool setString(const char* name, const char* text, bool copy);
    [[nodiscard]] bool setWideString(const char* name, const char16_t* text, bool copy);
    [[nodiscard]] bool setText(const char* name, const ConstString& text, bool copy = true) override;
    // A null object removes the entry.
    [[nodiscard]] bool setObject(const char* name, CmObject* object, Ownership ownership) override;
    // The object's state in a new nested set; false, nothing stored, when the object refuses.
    [[nodiscard]] bool storeObject(const char* name, const CmObject& object) override;

    // Reading. The integer forms take the low bits of the int64 form: an integer as is, a double
    // truncated toward zero (saturating; NaN gives 0), a text's first number. False, the value
    // unchanged, for a missing name or another kind.
    [[nodiscard]] bool getInt(const char* name, std::int64_t& value) override;
    [[nodiscard]] bool getInt(const char* name, std::uint64_t& value);
    [[nodiscard]] bool getInt(const char* name, std::int32_t& value);
    [[nodiscard]] bool getInt(const char* name, std::uint32_t& value);
    [[nodiscard]] bool getInt(const char* name, std::int16_t& value);
    [[nodiscard]] bool getInt(const char* name, std::uint16_t& value);
    [[nodiscard]] bool getInt(const char* name, std::int8_t& value);
    [[nodiscard]] bool getInt(const char* name, std::uint8_t& value);
    // The int64 form, 0 when there is none.
    [[nodiscard]] std::int64_t getIntValue(const char* name);
    // True in value when the int64 form is above 0.
    [[nodiscard]] bool getBool(const char* name, bool& value);
    // A double as is, an integer converted, a text's first number.
    [[nodiscard]] bool getFloat(const char* name, double& value) override;
    [[nodiscard]] bool getFloat(const char* name, float& value);
    // A text in its own width; false for other kinds.
    [[nodiscard]] bool getText(const char* name, String& text) override;
    // The text in the asked width (converted in the entry), or null.
    [[nodiscard]] const char* getString(const char* name);
    [[nodiscard]] const char16_t* getWideString(const char* name);
    // With one reference for the caller; with a class name the object must be of that class. A
    // placeholder left by an archive reader gives the object it stands for.
    [[nodiscard]] IPtr<CmObject> getObject(const char* name, const char* className) override;
    // The nested set, borrowed; null when the name holds none.
    [[nodiscard]] FAttributes* getAttributes(const char* name);
    [[nodiscard]] bool restoreObject(const char* name, CmObject& object) override;
    // The bytes of a byte value, borrowed; null otherwise.
    [[nodiscard]] const void* getBinaryPointer(const char* name);
    // The set a placeholder carries (the state read, before any object is made), borrowed; null
    // when the name holds no placeholder or its object was made.
    [[nodiscard]] FAttributes* getPendingAttributes(const char* name);
    // The carried set of the first placeholder of the name's object list (of that class, when a
    // class name is given), walking from the start; the cursor stays after the item found, and is
    // 0 when none is found.
    [[nodiscard]] FAttributes* findPendingAttributes(const char* name, const char* className);

    // Lists. An append onto a name that holds something else replaces it by a new list, except
    // that text and object lists refuse an append of the other ownership. Next-operations give the
    // item at the cursor and advance it; at the end they answer false (or null) and rewind.
    [[nodiscard]] bool appendInt(const char* name, std::int64_t value);
    [[nodiscard]] bool nextInt(const char* name, std::int64_t& value);
    [[nodiscard]] bool nextInt(const char* name, std::int32_t& value);
    [[nodiscard]] bool nextInt(const char* name, std::int16_t& value);
    [[nodiscard]] bool appendFloat(const char* name, double value);
    [[nodiscard]] bool nextFloat(const char* name, double& value);
    // Copy true: the list owns a copy; false: it borrows the text. False for a null text.
    [[nodiscard]] bool appendWideString(const char* name, const char16_t* text, bool copy);
    // Converted to UTF-16 from the system code page into a list that owns its texts; an empty text
    // appends nothing. False for a null text.
    [[nodiscard]] bool appendString(const char* name, const char* text);
    [[nodiscard]] bool nextString(const char* name, String& text);
    // Adopt: the list takes over the caller's reference; otherwise it only refers to the object.
    [[nodiscard]] bool appendObject(const char* name, CmObject* object, bool adopt) override;
    [[nodiscard]] IPtr<CmObject> nextObject(const char* name, const char* className) override;
    // Takes over the caller's reference to the set.
    [[nodiscard]] bool appendAttributes(const char* name, FAttributes* set);
    [[nodiscard]] IPtr<FAttributes> nextAttributes(const char* name);
    // The object's restoreAttributes from the next nested set; false at the end.
    [[nodiscard]] bool restoreNextObject(const char* name, CmObject& object);

    // Structure.
    [[nodiscard]] bool contains(const char* name) const;
    bool remove(const char* name);
    bool removeAll();

    // IAttributes2.
    [[nodiscard]] ResultCode setValue(const char* name, AttributeVariant& value) override;
    [[nodiscard]] ResultCode getValue(const char* name, AttributeVariant& value) override;
    [[nodiscard]] ResultCode appendValue(const char* name, AttributeVariant& value) override;
    [[nodiscard]] ResultCode nextValue(const char* name, AttributeVariant& value) override;
    [[nodiscard]] std::int32_t getListCount(const char* name) override;
    [[nodiscard]] ResultCode rewindList(const char* name) override;
    ResultCode rewindAllLists() override;
    [[nodiscard]] ResultCode setBinary(
        const char* name, const void* bytes, std::uint32_t sizeBytes, bool copy) override;
    [[nodiscard]] ResultCode getBinary(const char* name, void* destination, std::uint32_t sizeBytes) override;
    [[nodiscard]] std::int32_t getBinarySize(const char* name) override;
    [[nodiscard]] std::int32_t countAttributes() override;
    [[nodiscard]] const char* getAttributeName(std::int32_t index) override;

    // Whole-set conversions. The list copies use this name when given none.
    static constexpr const char* kAdditionalAttributes = "Additional Attributes";
    // The object's state in a new nested set appended to the name's sub-list; with selfContained
    // the set is made self-contained first. False, nothing appended, when the object (or one it
    // holds) refuses to store itself.
    [[nodiscard]] bool appendObjectState(const char* name, const CmObject& object, bool selfContained);
    // Makes the set outlive what it points to: borrowed texts become copies, byte references
    // copies, and live objects (those in object lists and nested sets too) placeholders carrying
    // their state; an object met twice becomes one FXmlInstance and references to it. False at the
    // first object that cannot store itself (what was converted stays converted).
    [[nodiscard]] bool makeSelfContained();
    // Paths are names separated by "|", looked up depth first through nested sets, sub-lists and
    // the sets placeholders carry. The nested set at the path (borrowed), or null.
    [[nodiscard]] FAttributes* findAttributesByPath(const char* path);
    // The integer, double or text at the path into the record (the text borrowed from the set);
    // false when there is none.
    [[nodiscard]] bool getValueByPath(const char* path, AttributeVariant& value);
    // The named list's archived entries (integers, doubles, objects, texts borrowed: valid while
    // the list is unchanged) into a nested set under the name, replacing what was there; nothing
    // changes when the list has no such entry. False when the set cannot take the nested set.
    [[nodiscard]] bool storeList(const AttributeList& list, const char* name = nullptr);
    // The nested set under the name back into the list: with keepExisting, names the list holds are
    // passed over; into an absent or empty list without it every entry is appended. False when the
    // name holds no nested set.
    [[nodiscard]] bool restoreList(AttributeList& list, const char* name = nullptr, bool keepExisting = false);
    // The same for numbered values: an id is stored under its four bytes as a name (least
    // significant first, up to the first zero byte), or as "IntID:<id>" when a byte is above 127.
    [[nodiscard]] bool storeIntIDList(const IntIDAttributeList& list, const char* name = nullptr);
    [[nodiscard]] bool restoreIntIDList(
        IntIDAttributeList& list, const char* name = nullptr, bool keepExisting = false);

    // The entries, for the archives and converters of this layer.
    [[nodiscard]] AttributeList& getList() { return m_list; }

    // How deep walks through nested sets go.
    static constexpr std::int32_t kMaxNesting = 64;

private:
    friend struct Attributes::detail::PlaceholderTable;

    void rewindAllLists(std::int32_t depth) const;
    // The library object a value stands for (an object, or an interface whose object is one).
    [[nodiscard]] CmObject* objectOf(const char* name) const;
    // The object a placeholder stands for; any other object as it is.
    [[nodiscard]] static CmObject* resolved(CmObject* object);
    // The list value of type T under the name; null when it holds none.
    template <typename T> [[nodiscard]] T* listOf(const char* name) const;
    // The list value of type T under the name, made (replacing what was there) when it holds none.
    template <typename T, typename... Args> T* makeList(const char* name, Args&&... args);
    [[nodiscard]] bool binaryOf(const char* name, const void*& bytes, std::int64_t& sizeBytes) const;
    [[nodiscard]] bool makeSelfContained(Attributes::detail::PlaceholderTable& placeholders, std::int32_t depth);
    // The path walk of both look-ups; value null looks for a set.
    [[nodiscard]] FAttributes* walkPath(std::string current, AttributeVariant* value, bool& found, std::int32_t depth);

    mutable AttributeList m_list { AttributeList::Order::Insertion };
};
