/*
 * Finds a nested set or a plain value by a path of names joined with a bar. Both public searches
 * copy the path and hand it to walkPath, which calls itself for nested sets, for sets in lists and
 * for sets carried by placeholders. A null value record marks a search for a set, and its result
 * is the return value. A value search reports through the found flag instead and returns null even
 * on success.
 */
#include "attributes/FAttributes.h"

#include "attributes/archives/FXmlObject.h"
#include "attributes/detail/AsType.h"
#include "attributes/lists/FObjectList.h"
#include "attributes/lists/FSubList.h"
#include "core/text/AttributeVariant.h"

#include <cstring>
#include <string>
#include <string_view>

using Attributes::detail::asType;

namespace {

constexpr char kSeparator = '|';

// The set an object entry leads into: a nested set, or the set a placeholder carries.
FAttributes* setOf(CmObject* object)
{
    if (auto* set = asType<FAttributes>(object))
        return set;
    if (auto* placeholder = asType<FXmlObject>(object))
        return placeholder->getAttributes();
    return nullptr;
}

// The entry's value into the record, borrowed: texts in their width, doubles, integers.
void writeValue(FStringIDAttribute& entry, AttributeVariant& value)
{
    // Other kinds leave the record as the caller passed it.
    switch (entry.getKind()) {
    case FAttributeValue::kText:
        if (entry.isWideString())
            value.setText(entry.getWideString());
        else
            value.setText(entry.getString());
        break;
    case FAttributeValue::kFloat:
        value.setFloat(entry.getFloat());
        break;
    case FAttributeValue::kInt:
        value.setInt(entry.getInt());
        break;
    default:
        break;
    }
}

} // namespace

FAttributes* FAttributes::findAttributesByPath(const char* path)
{
    if (!path)
        return nullptr;
    std::string current(path);
    bool found = false;
    return walkPath(current, nullptr, found, 0);
}

bool FAttributes::getValueByPath(const char* path, AttributeVariant& value)
{
    if (!path)
        return false;
    std::string current(path);
    bool found = false;
    static_cast<void>(walkPath(current, &value, found, 0)); // a value search never answers a set
    return found;
}

// Takes the path by value because the loop shortens it. For "a|b", entry a matches the first part,
// the path becomes "b", and the set under a is walked with that; a value entry named b there fills
// the record and ends the search. Sets whose name doesn't match are entered too, with the path
// unchanged, so a path may start below the top level.
FAttributes* FAttributes::walkPath(std::string current, AttributeVariant* value, bool& found, std::int32_t depth)
{
    if (depth > kMaxNesting)
        return nullptr;
    // Without a bar both halves are the whole path: "gain" splits into "gain" and "gain", while
    // "a|b|c" splits into "a" and "b|c".
    auto split = [](const std::string& path) {
        const std::size_t bar = path.find(kSeparator);
        return bar == std::string::npos ? std::pair(path, path) : std::pair(path.substr(0, bar), path.substr(bar + 1));
    };
    auto [first, rest] = split(current);
    for (std::int32_t index = 0; index < m_list.count(); ++index) {
        FStringIDAttribute& entry = *m_list.at(index);
        const std::string_view name(entry.getName());
        const std::uint16_t kind = entry.getKind();
        // Plain values have nothing below them, so they either match the whole remaining path or
        // are passed over. A search for a set never stops at one.
        if (kind != FAttributeValue::kObject && kind != FAttributeValue::kUnknown) {
            if (value && name == current) {
                writeValue(entry, *value);
                found = true;
                return nullptr;
            }
            continue;
        }
        CmObject* object = objectOf(entry.getName());
        FAttributes* set = setOf(object);
        // A set is the answer only when its name equals all that is left of the path; until then
        // it is just a way further down.
        if (!value && set && name == current)
            return set;
        if (name == first) {
            current = rest;
            std::tie(first, rest) = split(current);
        }
        FAttributes* hit = nullptr;
        // Captures by reference, so it passes on the path as shortened above. It tests found as
        // well as hit, because a value match comes back as null.
        auto descend = [&](FAttributes* into) {
            hit = into ? into->walkPath(current, value, found, depth + 1) : nullptr;
            return hit || found;
        };
        if (set) {
            if (descend(set))
                return hit;
        } else if (auto* sets = asType<FSubList>(object)) {
            // The loop goes by index and doesn't need the cursor, but the reset has an effect: a
            // search restarts a reading of this list that is still under way.
            sets->setCursor(0);
            for (std::int32_t item = 0; item < sets->count(); ++item)
                if (descend(sets->at(item)))
                    return hit;
        } else if (auto* objects = asType<FObjectList>(object)) {
            objects->setCursor(0);
            for (std::int32_t item = 0; item < objects->count(); ++item) {
                FAttributes* carried = asType<FXmlObject>(objects->at(item)) ? setOf(objects->at(item)) : nullptr;
                // The walk of an object list ends at the first item that isn't a placeholder with
                // a set, even if such placeholders follow it.
                if (!carried)
                    break;
                if (descend(carried))
                    return hit;
            }
        }
    }
    return nullptr;
}
