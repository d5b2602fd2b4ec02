#pragma once

#include "attributes/xml/INewXmlHandler.h"

#include "objects/CmArray.h"
#include "objects/CmObject.h"

// The base of handlers for the expat-based parser: every callback does nothing, and a stack keeps
// the handler's own element state (element 0 is the top). Subclasses override the callbacks they
// need.
class XmlHandler : public CmObject, public INewXmlHandler {
    DECLARE_CMOBJECT_CLASS(XmlHandler, CmObject, "XmlHandler")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    XmlHandler();

    // INewXmlHandler, then CmObject's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // A handler with a copy of the element stack.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    void startElement(INewXmlParser* parser, const char* name, const char** attributes) override;
    void endElement(INewXmlParser* parser, const char* name) override;
    void characterData(INewXmlParser* parser, const char* text, std::int32_t length) override;
    void comment(INewXmlParser* parser, const char* text) override;

    // The stack adopts the element's reference.
    void push(CmObject* element);
    // Borrowed; null when the stack is empty.
    [[nodiscard]] CmObject* top() const;
    // Removes and releases the top element.
    void pop();

protected:
    XmlHandler(const XmlHandler& other);

private:
    CmArray m_elements;
};
