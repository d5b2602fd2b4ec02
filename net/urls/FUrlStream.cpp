#include "net/urls/FUrlStream.h"

const MetaClass FUrlStream::kMetaClass("FUrlStream", &createCmObject<FUrlStream>, nullptr, &NStream::kMetaClass);

FUrlStream::FUrlStream(FUrl* url)
    : NStream(RecordAddresses::No)
    , m_url(url)
{ }
