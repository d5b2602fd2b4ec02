/*
 * Keeps a vector of texts beside an inherited integer that picks one of them. Edits change the
 * vector first and then fit the range to the new count. Searches by text share one comparison, in
 * which null counts as the empty text, and a choice made by text goes through setValueNotify so
 * that the target hears of it. Attributes carry the value and range along with the texts; the
 * archive form carries only the count and the texts.
 */
#include "services/values/UStringListValue.h"

#include "attributes/FAttributes.h"
#include "core/streaming/FStreamer.h"
#include "objects/CmContainer.h"
#include "objects/CmString.h"
#include "objects/IObjectArchive.h"
#include "objects/StringRecord.h"

namespace {

constexpr const char* kStringsAttribute = "Strings";
// The smallest string record: its int32 length alone.
constexpr std::int64_t kMinimumRecordBytes = 4;

bool sameText(const String& stored, const char16_t* text)
{
    return stored.compare(ConstString(text ? text : u"")) == 0;
}

} // namespace

const MetaClass UStringListValue::kMetaClass(
    "UStringListValue", &createCmObject<UStringListValue>, nullptr, &UIntDefValue::kMetaClass);

UStringListValue::UStringListValue(const char16_t* const* texts)
    : UIntDefValue(-1, -1, 0)
{
    setStyleCode(3);
    // During construction the virtual addString resolves to this class's version, so a derived
    // list's own rule for adding does not apply to these texts.
    addStrings(texts);
}

UStringListValue::UStringListValue(const UStringListValue& other)
    : UIntDefValue(other)
    , IStringList()
    , m_texts(other.m_texts)
{ }

ResultCode UStringListValue::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IStringList>(this, iid, object))
        return kResultOk;
    return UIntDefValue::queryInterface(iid, object);
}

void UStringListValue::insertAt(std::size_t position, const char16_t* text)
{
    m_texts.insert(m_texts.begin() + std::ptrdiff_t(position), String(text ? text : u""));
}

void UStringListValue::listChanged()
{
    // Three texts give the range 0 to 2. The first text added to an empty list lifts the minimum
    // from -1 to 0.
    setMin(0);
    setMax(getCount() - 1);
    changed(kMsgChanged);
}

void UStringListValue::addString(const char16_t* text)
{
    insertAt(m_texts.size(), text);
    listChanged();
}

void UStringListValue::addStringSorted(const char16_t* text)
{
    const ConstString given(text ? text : u"");
    std::size_t position = 0;
    // Passing equal texts puts the new one behind them: "b" added to "a", "b", "c" lands at
    // position 2. The list must already be sorted, as the search stops at the first greater text.
    while (position < m_texts.size() && m_texts[position].compare(given) <= 0)
        ++position;
    insertAt(position, text);
    listChanged();
}

void UStringListValue::addStrings(const char16_t* const* texts)
{
    // The array must end with a null pointer. Each text goes through the virtual addString, so a
    // derived list can move or drop texts on the way, and each one sends its own change message.
    for (; texts && *texts; ++texts)
        addString(*texts);
}

bool UStringListValue::setString(std::int32_t index, const char16_t* text)
{
    if (index < 0 || index >= getCount())
        return false;
    // An equal text still counts as success but sends no message.
    if (!sameText(m_texts[std::size_t(index)], text)) {
        m_texts[std::size_t(index)].assign(text ? text : u"");
        changed(kMsgChanged);
    }
    return true;
}

void UStringListValue::addFirst(const char16_t* text)
{
    // Only a text that was chosen moves along; without one the value stays in the new range.
    const std::int32_t chosen = getValue();
    // Tested before the insertion, because the count grows by one and a value just past the old
    // end would then pass for a choice.
    const bool hadChoice = chosen >= getMin() && chosen - getMin() < getCount();
    insertAt(0, text);
    setMin(0);
    setMax(getCount() - 1);
    // Stored after the range has grown: with three texts and the last chosen, 2 becomes 3, which
    // fits only once the maximum is 3.
    if (hadChoice)
        storeValue(chosen + 1);
    changed(kMsgChanged);
}

bool UStringListValue::insertString(std::int32_t index, const char16_t* text)
{
    // An index equal to the count appends. Unlike addFirst, this method does not move the value
    // along with the chosen text when inserting before it.
    const bool inRange = index >= 0 && index <= getCount();
    if (inRange)
        insertAt(std::size_t(index), text);
    listChanged();
    return inRange;
}

void UStringListValue::removeAll()
{
    m_texts.clear();
    setMin(-1);
    setMax(-1);
    changed(kMsgChanged);
}

bool UStringListValue::removeAt(std::int32_t index)
{
    if (index < 0 || index >= getCount())
        return false;
    m_texts.erase(m_texts.begin() + index);
    setMax(getCount() - 1);
    return true;
}

const char16_t* UStringListValue::getString(std::int32_t index)
{
    if (index < 0 || index >= getCount())
        return nullptr;
    // The pointer belongs to the stored text, so it must not be used after that text or the list
    // changes.
    return m_texts[std::size_t(index)].text16();
}

std::int32_t UStringListValue::indexOf(const char16_t* text) const
{
    for (std::size_t position = 0; position < m_texts.size(); ++position)
        if (sameText(m_texts[position], text))
            return std::int32_t(position);
    return -1;
}

void UStringListValue::copyStringsTo(CmContainer& container) const
{
    container.setOwnership(Ownership::Adopt);
    for (const String& text : m_texts) {
        IPtr<CmString> element = makeObject<CmString>(text);
        // On success the container takes over the reference, so the pointer lets go without
        // releasing it. If adding fails, the pointer still owns the element and frees it.
        if (container.add(element))
            static_cast<void>(element.take()); // the container holds that reference now
    }
}

std::int32_t UStringListValue::selectString(const char16_t* text)
{
    // A maximum of -1 marks an empty list.
    if (getMax() == -1)
        return -1;
    // The position is counted from the minimum, as restoring can bring back one other than 0. The
    // count is checked too, because a restored range need not match the number of texts.
    for (std::int32_t index = getMin(); index <= getMax() && index - getMin() < getCount(); ++index) {
        if (sameText(m_texts[std::size_t(index - getMin())], text)) {
            // A text that is already chosen does not reach the target again, whereas fromString
            // tells it even then.
            if (index != getValue())
                setValueNotify(index);
            return index;
        }
    }
    return -1;
}

void UStringListValue::toString(String& text)
{
    if (toStringByRepresentation(text))
        return;
    // In an emptied list value and minimum are both -1, so the position is 0; the count of 0
    // refuses it and the result is empty.
    const std::int32_t position = getValue() - getMin();
    if (getValue() >= getMin() && position < getCount())
        text.assign(m_texts[std::size_t(position)]);
    else
        text.assign(u"");
}

void UStringListValue::fromString(const char16_t* text)
{
    if (fromStringByRepresentation(text) || getMax() == -1)
        return;
    for (std::int32_t index = getMin(); index <= getMax() && index - getMin() < getCount(); ++index) {
        if (sameText(m_texts[std::size_t(index - getMin())], text)) {
            setValueNotify(index);
            return;
        }
    }
}

bool UStringListValue::storeAttributes(IAttributeSet& attributes) const
{
    if (!UValue::storeAttributes(attributes))
        return false;
    // Only FAttributes takes the string list. Any other kind of set stores the value and range
    // without the texts, and that still counts as success.
    if (auto* set = dynamic_cast<FAttributes*>(&attributes)) {
        for (const String& text : m_texts) {
            String wide(text);
            if (!set->appendWideString(kStringsAttribute, wide.text16(), true))
                return false;
        }
    }
    return true;
}

bool UStringListValue::restoreAttributes(IAttributeSet& attributes)
{
    static_cast<void>(UValue::restoreAttributes(attributes)); // always true
    // Cleared first, so a set without texts leaves an empty list instead of the old one.
    m_texts.clear();
    if (auto* set = dynamic_cast<FAttributes*>(&attributes)) {
        String text;
        while (set->nextString(kStringsAttribute, text))
            m_texts.push_back(text);
    }
    return true;
}

bool UStringListValue::writeTo(IObjectArchive& archive) const
{
    if (!archive.getStreamer().writeInt32(getCount()))
        return false;
    for (const String& text : m_texts)
        if (!writeString(archive, text))
            return false;
    return true;
}

bool UStringListValue::readFrom(IObjectArchive& archive)
{
    std::int32_t count = 0;
    if (!archive.getStreamer().readInt32(count) || count < 0)
        return false;
    const std::int64_t bytesLeft = archive.getBytesLeft();
    // Refuses an impossible count before reading any text: with 20 bytes left at most 5 records
    // fit, so 6 fails. A negative number of bytes left skips this test.
    if (bytesLeft >= 0 && count > bytesLeft / kMinimumRecordBytes)
        return false;
    std::vector<String> read;
    for (std::int32_t index = 0; index < count; ++index) {
        String text;
        if (!readString(text, archive))
            return false;
        read.push_back(std::move(text));
    }
    // The list is touched only here, once every record has been read.
    for (String& text : read)
        m_texts.push_back(std::move(text));
    setMax(getCount() - 1);
    // Told after the texts and the maximum are in place, so a target that looks at the list sees
    // the new state.
    notifyTarget();
    changed(kMsgChanged);
    return true;
}

IPtr<CmObject> UStringListValue::clone() const
{
    return adopt(new UStringListValue(*this));
}
