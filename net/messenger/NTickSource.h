#pragma once

#include "objects/CmObject.h"

#include <cstdint>

// A clock the network messenger may stamp its messages with: "oTcK" on a message sent, "iTcK"
// on one received. Which clock it reads is the source's own choice.
//
// Threads: takeTick is called from the messenger's delivery and receiving threads at once.
class NTickSource : public CmObject {
    DECLARE_CMOBJECT_CLASS(NTickSource, CmObject, "NTickSource")

    // Fills the tick; false when the source gives none now.
    [[nodiscard]] virtual bool takeTick(std::int64_t& tick) = 0;
};
