#include "core/base/OneTimeProcedure.h"

#include "core/containers/TOrderedArray.h"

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

// Never destroyed: static records may leave their lists after every other static object is gone.
Procedures& procedures()
{
    static Procedures* const instance = new Procedures;
    return *instance;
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
    Procedures& all = procedures();
    if (kind == Kind::kTerm) {
        insert(all.term, this);
        return;
    }
    insert(all.init, this);
    if (!all.pendingInit)
        all.pendingInit = std::make_unique<ProcedureList>(makeList());
    insert(*all.pendingInit, this);
}

OneTimeProcedure::~OneTimeProcedure()
{
    Procedures& all = procedures();
    withdraw(m_kind == Kind::kInit ? all.init : all.term, this);
    if (all.pendingInit)
        withdraw(*all.pendingInit, this);
}

bool runInitProcedures(std::uint32_t limit)
{
    Procedures& all = procedures();
    all.initProceduresRan = true;
    for (std::int32_t i = 0; all.pendingInit && i < all.pendingInit->count(); ++i) {
        const OneTimeProcedure* procedure = all.pendingInit->at(i).procedure;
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
    Procedures& all = procedures();
    if (all.initProceduresRan)
        for (std::int32_t i = 0; i < all.term.count(); ++i)
            static_cast<void>(all.term.at(i).procedure->run());
    all.restart();
    return true;
}

void discardProcedures()
{
    Procedures& all = procedures();
    all.init.removeAll();
    all.term.removeAll();
    all.pendingInit.reset();
    all.initProceduresRan = false;
}
