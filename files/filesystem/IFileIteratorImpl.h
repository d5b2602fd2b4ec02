/*
 * Puts a counted object and the interface it hands out into one allocation. The view is a member
 * held by value and keeps no walk state of its own; as a nested class it can reach the owner's
 * private iterator when open, next or rewind is called through the interface.
 */
#pragma once

#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/IFileIterator.h"

#include "objects/detail/InterfaceView.h"

// Offers the native file system's folder iteration through IFileIterator.
class IFileIteratorImpl : public CmObject {
    DECLARE_CMOBJECT_CLASS(IFileIteratorImpl, CmObject, "IFileIteratorImpl")

    IFileIteratorImpl();

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // The interface view, borrowed.
    [[nodiscard]] IFileIterator* asFileIterator() { return &m_view; }

    // A new, unopened iterator.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    class View : public Objects::detail::InterfaceView<IFileIterator> {
    public:
        explicit View(IFileIteratorImpl& owner)
            : InterfaceView(owner)
            , m_owner(owner)
        { }
        [[nodiscard]] ResultCode open(FUnknown* folder, bool resolveAliases) override;
        [[nodiscard]] IPath2* next() override;
        [[nodiscard]] ResultCode rewind() override;

    private:
        // A plain reference, not a counted one: the view lives inside its owner, and a counted
        // reference would keep the owner alive for good.
        IFileIteratorImpl& m_owner;
    };

    View m_view;
    IPtr<FFileIterator> m_iterator;
};
