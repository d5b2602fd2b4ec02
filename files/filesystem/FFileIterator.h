#pragma once

#include "files/paths/FPath.h"

#include "objects/CmObject.h"

// The base of every folder iterator: current answers the entry at the position, next answers it
// and moves on, both null at the end; rewind goes back to the first entry. Returned paths belong
// to the iterator and stay valid until the next call. Here: no entries.
class FFileIterator : public CmObject {
    DECLARE_CMOBJECT_CLASS(FFileIterator, CmObject, "FFileIterator")

    // Holds a reference to the folder (null allowed).
    explicit FFileIterator(FPath* folder = nullptr)
        : m_folder(folder)
    { }

    [[nodiscard]] virtual FPath* current() { return nullptr; }
    [[nodiscard]] virtual FPath* next() { return nullptr; }
    virtual void rewind() { }
    // The last answered entry stands for a link's target: walks answer it but never descend.
    [[nodiscard]] virtual bool isThroughLink() const { return false; }
    [[nodiscard]] FPath* getFolder() const { return m_folder.get(); }
    void setFolder(FPath* folder) { m_folder = folder; }

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    IPtr<FPath> m_folder;
};
