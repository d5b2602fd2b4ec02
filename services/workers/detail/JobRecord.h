#pragma once

#include "services/workers/FWorkClass.h"

namespace Services::detail {

// One queued job and the value it is run with.
struct JobRecord {
    FWorkClass* job = nullptr;
    void* data = nullptr;
};

// Runs the job's work; an exception that escapes it ends the work, not the worker thread.
void runWork(const JobRecord& record);
// Drops an unrun job: abort(true), then finished().
void dropJob(const JobRecord& record);

} // namespace Services::detail
