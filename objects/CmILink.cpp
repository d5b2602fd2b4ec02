/*
 * Registers the link class and clones a link without copying its list membership.
 */
#include "objects/CmILink.h"

const MetaClass CmILink::kMetaClass("CmILink", &createCmObject<CmILink>, nullptr, &CmObject::kMetaClass);

IPtr<CmObject> CmILink::clone() const
{
    return makeObject<CmILink>();
}
