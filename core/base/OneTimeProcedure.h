#pragma once

#include <cstdint>
#include <functional>

// A procedure run once per module life: an init procedure before the module's first real object is
// made, or a term procedure when it goes. Records are built as static objects while the module
// loads; building one only enters it in the init or the term list, in ascending priority, equal
// priorities in the order of declaration. A record leaves its list when destroyed.
//
// Threads: declarations happen while the module loads; the runs happen on the main thread. Nothing
// here is locked.
class OneTimeProcedure {
public:
    enum class Kind { Init, Term };
    // The work; false means failure.
    using Procedure = std::function<bool()>;

    // name: static text, for information only (the owning class or file).
    OneTimeProcedure(Kind kind, Procedure procedure, const char* name, std::uint32_t priority);
    ~OneTimeProcedure();
    OneTimeProcedure(const OneTimeProcedure&) = delete;
    OneTimeProcedure& operator=(const OneTimeProcedure&) = delete;

    [[nodiscard]] const char* getName() const { return m_name; }
    [[nodiscard]] std::uint32_t getPriority() const { return m_priority; }
    [[nodiscard]] bool run() const { return m_procedure(); }

private:
    Kind m_kind;
    Procedure m_procedure;
    const char* m_name;
    std::uint32_t m_priority;
};

// Runs the init procedures not yet run whose priority is at most the limit, in list order (the list
// is read again after each one). Stopped by the limit, the ones that ran leave the list and the
// rest wait for a later call; true. A procedure that fails ends the run: false, and the procedures
// after it never run in this life of the module. Once every procedure ran (or one failed), later
// calls do nothing and answer true, until runTermProcedures starts a new life.
[[nodiscard]] bool runInitProcedures(std::uint32_t limit);

// When runInitProcedures was called since the last term run, runs every term procedure in list
// order, ignoring their results; term procedures must cope with init procedures that failed or
// never ran. Then the module starts a new life: the next runInitProcedures runs every init procedure
// again. Always true.
[[nodiscard]] bool runTermProcedures();

// After the module unloads, records enter no list and the runs do nothing (answering true).

// How many procedures of the kind the module declares, run or not (0 after unload): a check that a
// link kept every record.
[[nodiscard]] std::int32_t declaredProcedureCount(OneTimeProcedure::Kind kind);

// Forgets every declared procedure without running any.
void discardProcedures();
