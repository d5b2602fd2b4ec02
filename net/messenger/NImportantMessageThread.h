#pragma once

#include "core/threads/FThread.h"

class NetMessageWork;

// Runs one delivery of the network messenger on a thread of its own ("Important Message") and
// then deletes itself: nobody waits for it.
class NImportantMessageThread : public FThread {
public:
    // Starts a thread for the work (adopted); false, the work deleted, when no thread starts.
    [[nodiscard]] static bool launch(NetMessageWork* work);

protected:
    std::int32_t run() override;

private:
    explicit NImportantMessageThread(NetMessageWork* work);

    NetMessageWork* m_work;
};
