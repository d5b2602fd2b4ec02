#pragma once

#include "core/base/FUID.h"
#include "core/base/IPtr.h"
#include "objects/IComponentSource.h"

#include <cstdint>
#include <string>

// One component class entered in the component registry: its category, name, cardinality (how
// many instances may exist; kept for the component's users, not enforced), class ID and the
// function that makes an instance. A plain value, not copyable, owned by the registry.
class FComponentDescription {
public:
    using CreateFunction = IComponentSource::CreateFunction;

    FComponentDescription(
        const char* category, const char* name, std::int32_t cardinality, CreateFunction create, const FUID& classId);
    FComponentDescription(const FComponentDescription&) = delete;
    FComponentDescription& operator=(const FComponentDescription&) = delete;

    [[nodiscard]] const std::string& getCategory() const { return m_category; }
    [[nodiscard]] const std::string& getName() const { return m_name; }
    [[nodiscard]] std::int32_t getCardinality() const { return m_cardinality; }
    [[nodiscard]] const FUID& getClassId() const { return m_classId; }

    // A new instance, adopted; empty when the create function gives none.
    [[nodiscard]] IPtr<FUnknown> createInstance(FUnknown* context) const;

private:
    std::string m_category;
    std::string m_name;
    std::int32_t m_cardinality;
    CreateFunction m_create;
    FUID m_classId;
};
