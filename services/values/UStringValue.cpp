/*
 * Holds one text and takes new ones through changeText, which compares, stores and announces only
 * a difference. assignTextNotify adds the call to the target, made even for an equal text; typed
 * text and assignment from another text value use it. Restoring attributes and reading an archive
 * skip the comparison and announce the text in every case.
 */
#include "services/values/UStringValue.h"

#include "objects/IAttributeSet.h"
#include "objects/StringRecord.h"

#include <utility>

namespace {

constexpr const char* kStringAttribute = "String";

} // namespace

const MetaClass UStringValue::kMetaClass("UStringValue", &createCmObject<UStringValue>, nullptr, &UValue::kMetaClass);

UStringValue::UStringValue(const char16_t* text)
    : m_text(text ? text : u"")
{ }

bool UStringValue::changeText(const char16_t* text)
{
    // Null counts as empty, so null given to an empty text is no change.
    const ConstString given(text ? text : u"");
    if (m_text.compare(given) == 0)
        return false;
    m_text.assign(given);
    changed(kMsgChanged);
    return true;
}

void UStringValue::assignText(const char16_t* text)
{
    static_cast<void>(changeText(text)); // an equal text needs nothing
}

void UStringValue::assignTextNotify(const char16_t* text)
{
    assignText(text);
    notifyTarget();
}

void UStringValue::toString(String& text)
{
    if (toStringByRepresentation(text))
        return;
    text.assign(m_text);
}

void UStringValue::fromString(const char16_t* text)
{
    if (fromStringByRepresentation(text))
        return;
    assignTextNotify(text);
}

void UStringValue::assignFrom(UValue* other)
{
    if (other && other->isTypeOf(kClassName)) {
        // Copied first, because getText returns a reference into the other value, whose text could
        // change while messages go out.
        String text(static_cast<UStringValue*>(other)->getText());
        assignTextNotify(text.text16());
    }
}

bool UStringValue::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setText(kStringAttribute, m_text);
}

bool UStringValue::restoreAttributes(IAttributeSet& attributes)
{
    // Reads straight into the stored text. The message follows even when the attribute is absent.
    const bool present = attributes.getText(kStringAttribute, m_text);
    changed(kMsgChanged);
    return present;
}

bool UStringValue::writeTo(IObjectArchive& archive) const
{
    return writeString(archive, m_text);
}

bool UStringValue::readFrom(IObjectArchive& archive)
{
    // Read aside, so that a failed read keeps the current text and sends nothing.
    String text;
    if (!readString(text, archive))
        return false;
    m_text = std::move(text);
    notifyTarget();
    changed(kMsgChanged);
    return true;
}

IPtr<CmObject> UStringValue::clone() const
{
    return adopt(new UStringValue(*this));
}
