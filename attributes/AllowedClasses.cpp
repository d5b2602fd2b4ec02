/*
 * Looks up class records by name and compares their create functions to decide whether a class is
 * allowed; a null name, a name without a record or a missing factory gives false.
 */
#include "attributes/AllowedClasses.h"

#include "core/base/ClassFactory.h"
#include "core/base/MetaClass.h"

#include <algorithm>

namespace Attributes {

bool isAllowedClass(const char* className, const std::vector<const char*>& allowed)
{
    const ClassFactory* factory = ClassFactory::instance(false);
    const MetaClass* record = factory && className ? factory->findByName(className) : nullptr;
    if (!record)
        return false;
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* name) {
        // An allowed name that has no record matches nothing.
        const MetaClass* allowedRecord = factory->findByName(name);
        return allowedRecord && allowedRecord->getCreateFunction() == record->getCreateFunction();
    });
}

} // namespace Attributes
