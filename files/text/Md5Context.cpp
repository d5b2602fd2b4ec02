/*
 * Ends one digest and readies the state for the next.
 */
#include "files/text/Md5Context.h"

Md5Digest Md5Context::finish()
{
    const Md5Digest digest = md5Final(m_state);
    md5Init(m_state);
    return digest;
}
