/*
 * Keeps priority-ordered lists of the declared init and term procedures, plus a pending list of
 * the init ones still to run. Records enter the lists in their constructor and leave in their
 * destructor; the lists hold plain pointers and own nothing. An init run uses up the pending list,
 * and a term run refills it from the full init list, so the cycle can repeat in one process.
 */
#include "core/base/OneTimeProcedure.h"

#include "core/base/Singleton.h"
#include "core/containers/TOrderedArray.h"

#include <atomic>

#include <memory>

namespace {

// A list element, ordered and compared by priority alone, as unsigned values.
struct OneTimeProcedureSorter {
    const OneTimeProcedure* procedure = nullptr;

    [[nodiscard]] std::uint32_t priority() const { return procedure ? procedure->getPriority() : 0; }
    friend bool operator<(const OneTimeProcedureSorter& first, const OneTimeProcedureSorter& second)
    {
        return first.priority() < second.priority();
    }
    friend bool operator==(const OneTimeProcedureSorter& first, const OneTimeProcedureSorter& second)
    {
        return first.priority() == second.priority();
    }
};

using ProcedureList = TOrderedArray<OneTimeProcedureSorter>;

ProcedureList makeList()
{
    return ProcedureList(64, 64);
}

struct Procedures {
    ProcedureList init = makeList();
    ProcedureList term = makeList();
    // The init procedures still to run in this life of the module; none once a run completed or failed.
    std::unique_ptr<ProcedureList> pendingInit = std::make_unique<ProcedureList>(makeList());
    bool initProceduresRan = false;

    // A new life: every init procedure waits to run again.
    void restart()
    {
        pendingInit = std::make_unique<ProcedureList>(init);
        initProceduresRan = false;
    }
};

// A process object: gone after unload, when static records may still leave their lists.
constinit std::atomic<Procedures*> g_procedures { nullptr };

Procedures* procedures()
{
    return processObject(g_procedures);
}

void insert(ProcedureList& list, const OneTimeProcedure* procedure)
{
    static_cast<void>(list.add({ procedure }));
}

// Elements compare by priority, which many records share: this finds the record itself.
void withdraw(ProcedureList& list, const OneTimeProcedure* procedure)
{
    for (std::int32_t i = 0; i < list.count(); ++i)
        if (list.at(i).procedure == procedure) {
            list.removeAt(i);
            return;
        }
}

} // namespace

OneTimeProcedure::OneTimeProcedure(Kind kind, Procedure procedure, const char* name, std::uint32_t priority)
    : m_kind(kind)
    , m_procedure(std::move(procedure))
    , m_name(name)
    , m_priority(priority)
{
    Procedures* all = procedures();
    if (!all)
        return;
    if (kind == Kind::Term) {
        insert(all->term, this);
        return;
    }
    insert(all->init, this);
    // A completed or failed run drops the pending list, so a record declared afterwards gets a
    // fresh one, and the next run picks it up without repeating the earlier ones.
    if (!all->pendingInit)
        all->pendingInit = std::make_unique<ProcedureList>(makeList());
    insert(*all->pendingInit, this);
}

OneTimeProcedure::~OneTimeProcedure()
{
    // Reads the pointer directly, so that a record being destroyed never makes the lists anew.
    Procedures* all = g_procedures.load();
    if (!all)
        return;
    withdraw(m_kind == Kind::Init ? all->init : all->term, this);
    if (all->pendingInit)
        withdraw(*all->pendingInit, this);
}

bool runInitProcedures(std::uint32_t limit)
{
    Procedures* found = procedures();
    if (!found)
        return true;
    Procedures& all = *found;
    // Set before the first procedure runs, so that a run that fails or is stopped at once by the
    // limit still lets the term procedures run.
    all.initProceduresRan = true;
    for (std::int32_t i = 0; all.pendingInit && i < all.pendingInit->count(); ++i) {
        const OneTimeProcedure* procedure = all.pendingInit->at(i).procedure;
        // The list is ordered, so nothing after this one can be within the limit. With pending
        // priorities 10, 20 and 30 and a limit of 20, the loop stops at i = 2 and removes the
        // front element twice, leaving 30 for a later call.
        if (procedure->getPriority() > limit) {
            while (i-- > 0)
                all.pendingInit->removeAt(0);
            return true;
        }
        if (!procedure->run()) {
            all.pendingInit.reset();
            return false;
        }
    }
    all.pendingInit.reset();
    return true;
}

bool runTermProcedures()
{
    Procedures* found = procedures();
    if (!found)
        return true;
    Procedures& all = *found;
    if (all.initProceduresRan)
        for (std::int32_t i = 0; i < all.term.count(); ++i)
            static_cast<void>(all.term.at(i).procedure->run());
    // The refill happens even when the term procedures were skipped.
    all.restart();
    return true;
}

std::int32_t declaredProcedureCount(OneTimeProcedure::Kind kind)
{
    const Procedures* all = procedures();
    if (!all)
        return 0;
    return kind == OneTimeProcedure::Kind::Init ? all->init.count() : all->term.count();
}

void discardProcedures()
{
    Procedures* found = procedures();
    if (!found)
        return;
    Procedures& all = *found;
    // The records themselves live on; their destructors then find nothing to withdraw.
    all.init.removeAll();
    all.term.removeAll();
    all.pendingInit.reset();
    all.initProceduresRan = false;
}
