/*
 * Checks the lists of init and term procedures that a module runs once in each of its lives.
 * Constructing a record puts it on the list of its kind, runInitProcedures works through the init
 * list up to a priority limit, and runTermProcedures closes the life, after which an init run
 * begins a new one. The lists are shared by the whole process, while the records belong to the
 * fixture. A log such as "BDAC" shows both the order of the runs and that nothing ran twice.
 */
#include "core/base/OneTimeProcedure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = OneTimeProcedure::Kind;

// Each test declares its own procedures, which write their names into a shared log; the lists are
// emptied around every test.
class OneTimeProcedures : public testing::Test {
protected:
    void SetUp() override { discardProcedures(); }
    void TearDown() override
    {
        // Destroyed records leave their lists by themselves. The lambdas capture this, so none may
        // stay listed once the fixture is gone.
        records.clear();
        discardProcedures();
    }

    // Lower priorities run first, and succeeds is what the procedure returns. Records are held by
    // pointer, so their addresses stay the same when the vector grows.
    void declare(Kind kind, const std::string& name, std::uint32_t priority, bool succeeds = true)
    {
        records.push_back(std::make_unique<OneTimeProcedure>(
            kind,
            [this, name, succeeds] {
                log += name;
                return succeeds;
            },
            "test", priority));
    }
    // Empties the log as it returns it, so each check sees only what ran since the previous one.
    std::string takeLog() { return std::exchange(log, {}); }
    // A whole life of the module: an init run (with the result expected), then the term run; what ran.
    std::string live(bool initSucceeds = true)
    {
        // The ASSERT macros need a void function, so a wrong result is only reported here and the
        // term run still follows.
        EXPECT_EQ(runInitProcedures(100), initSucceeds);
        EXPECT_TRUE(runTermProcedures());
        return takeLog();
    }

    std::string log;
    std::vector<std::unique_ptr<OneTimeProcedure>> records;
};

} // namespace

TEST_F(OneTimeProcedures, RunByPriorityAndEqualPrioritiesInDeclarationOrder)
{
    declare(Kind::Init, "A", 50);
    declare(Kind::Init, "B", 0);
    declare(Kind::Init, "C", 50);
    declare(Kind::Init, "D", 0);
    EXPECT_TRUE(runInitProcedures(100));
    EXPECT_EQ(takeLog(), "BDAC");
    EXPECT_TRUE(runInitProcedures(100)) << "each runs once";
    EXPECT_EQ(takeLog(), "");
}

TEST_F(OneTimeProcedures, LimitLeavesTheRestForALaterRun)
{
    declare(Kind::Init, "A", 50);
    declare(Kind::Init, "B", 0);
    declare(Kind::Init, "C", 10);
    declare(Kind::Init, "D", 0);
    // The largest unsigned 32-bit value; compared as signed it would be -1 and run first.
    declare(Kind::Init, "E", 4294967295u);
    EXPECT_TRUE(runInitProcedures(10));
    EXPECT_EQ(takeLog(), "BDC") << "a priority equal to the limit runs";
    EXPECT_TRUE(runInitProcedures(10));
    EXPECT_EQ(takeLog(), "") << "those that ran left the list";
    EXPECT_TRUE(runInitProcedures(100));
    EXPECT_EQ(takeLog(), "A");
    EXPECT_TRUE(runInitProcedures(4294967295u)) << "priorities compare unsigned";
    EXPECT_EQ(takeLog(), "E");
}

TEST_F(OneTimeProcedures, FailingProcedureEndsTheRunForThisLife)
{
    declare(Kind::Init, "A", 0);
    declare(Kind::Init, "F", 0, false);
    declare(Kind::Init, "B", 0);
    declare(Kind::Init, "C", 50);
    EXPECT_FALSE(runInitProcedures(100));
    EXPECT_EQ(takeLog(), "AF");
    // The failure is reported once, by the run in which it happened; later runs in the same life
    // succeed without running anything.
    EXPECT_TRUE(runInitProcedures(100));
    EXPECT_EQ(takeLog(), "") << "the procedures after the failure never run";
}

TEST_F(OneTimeProcedures, TermProceduresRunByPriorityOnlyAfterAnInitRun)
{
    declare(Kind::Term, "Y", 50);
    declare(Kind::Term, "X", 25);
    declare(Kind::Term, "Z", 50, false);
    declare(Kind::Term, "W", 50);
    // A term run without an earlier init run succeeds and leaves the procedures waiting, as the
    // run further down shows.
    EXPECT_TRUE(runTermProcedures());
    EXPECT_EQ(takeLog(), "") << "no init run yet";

    EXPECT_TRUE(runInitProcedures(100));
    // Z returns false, yet the result stays true and W still runs after it.
    EXPECT_TRUE(runTermProcedures());
    EXPECT_EQ(takeLog(), "XYZW") << "a failing term procedure stops nothing";
    EXPECT_TRUE(runTermProcedures());
    EXPECT_EQ(takeLog(), "");
}

TEST_F(OneTimeProcedures, TermProceduresRunAfterAFailedInitRun)
{
    declare(Kind::Init, "F", 0, false);
    declare(Kind::Term, "T", 0);
    // The failed init run still counts as one, so the term procedure follows it.
    EXPECT_EQ(live(false), "FT");
}

TEST_F(OneTimeProcedures, AfterTheTermRunTheNextInitRunStartsANewLife)
{
    declare(Kind::Init, "a", 50);
    declare(Kind::Init, "b", 0);
    declare(Kind::Term, "t", 0);
    // The two init runs of a life give b and then a, and the term run adds t. The second round
    // repeats this only if the term run makes all three due again.
    for (int life = 0; life < 2; ++life) {
        EXPECT_TRUE(runInitProcedures(10));
        EXPECT_TRUE(runInitProcedures(100));
        EXPECT_TRUE(runTermProcedures());
        EXPECT_EQ(takeLog(), "bat") << "life " << life;
    }

    // A failed life is restarted as well.
    declare(Kind::Init, "F", 10, false);
    // F has priority 10 and so comes after b at 0 and before a at 50, which is therefore not
    // reached.
    EXPECT_EQ(live(false), "bFt");
}

TEST_F(OneTimeProcedures, NothingDeclaredRunsNothingAndSucceeds)
{
    EXPECT_EQ(live(), "");
}

TEST_F(OneTimeProcedures, DestroyedOrDiscardedProceduresNeverRun)
{
    declare(Kind::Init, "A", 0);
    declare(Kind::Init, "B", 0);
    declare(Kind::Term, "T", 0);
    records.erase(records.begin()); // A
    records.pop_back(); // T
    EXPECT_EQ(live(), "B");

    declare(Kind::Init, "C", 0);
    declare(Kind::Term, "U", 0);
    // The records of C and U still exist, but off the lists they no longer take part, even in a
    // new life.
    discardProcedures();
    EXPECT_EQ(live(), "");
}

TEST_F(OneTimeProcedures, RecordKeepsItsNameAndPriority)
{
    // Made without declare, so run() is called directly here and hands back the procedure's own
    // result.
    OneTimeProcedure record(
        Kind::Init, [] { return true; }, "ZLibCompressor", 7);
    EXPECT_STREQ(record.getName(), "ZLibCompressor");
    EXPECT_EQ(record.getPriority(), 7u);
    EXPECT_TRUE(record.run());
}

TEST_F(OneTimeProcedures, DeclaredCountsHoldRunAndWaitingProceduresUntilARecordGoes)
{
    declare(Kind::Init, "A", 0);
    declare(Kind::Init, "B", 80);
    declare(Kind::Term, "C", 0);
    EXPECT_EQ(declaredProcedureCount(Kind::Init), 2);
    EXPECT_EQ(declaredProcedureCount(Kind::Term), 1);
    EXPECT_TRUE(runInitProcedures(50)); // A ran, B waits
    EXPECT_EQ(declaredProcedureCount(Kind::Init), 2) << "a procedure that ran stays declared";
    // The first record is A, which has already run; the count drops from 2 to 1 and leaves B.
    records.erase(records.begin());
    EXPECT_EQ(declaredProcedureCount(Kind::Init), 1) << "a record that goes leaves its list";
}
