/*
 * Defines the class record of FAttrBuffer, with CmObject as its parent.
 */
#include "attributes/FAttrBuffer.h"

const MetaClass FAttrBuffer::kMetaClass("FAttrBuffer", &createCmObject<FAttrBuffer>, nullptr, &CmObject::kMetaClass);
