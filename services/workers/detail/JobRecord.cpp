#include "services/workers/detail/JobRecord.h"

#include "platform/CaughtFailures.h"

namespace Services::detail {

void runWork(const JobRecord& record)
{
    try {
        record.job->doWork(record.data);
    } catch (...) {
        // Nobody waits for the job's result: it still gets finished() from the runner.
        Platform::reportCaughtFailure("worker job");
    }
}

void dropJob(const JobRecord& record)
{
    record.job->abort(true);
    record.job->finished();
}

} // namespace Services::detail
