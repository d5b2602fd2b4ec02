/*
 * Lets a parser handler be written by overriding just the callbacks it needs, with a stack for its
 * element state. The callbacks here never touch that stack, so an override has to pair its own
 * push and pop calls. An unmatched pop is harmless, as an empty stack is left alone.
 */
#include "attributes/xml/XmlHandler.h"

#include "core/base/MetaClass.h"
#include "objects/Ownership.h"

const MetaClass XmlHandler::kMetaClass("XmlHandler", nullptr, nullptr, &CmObject::kMetaClass);

namespace {
constexpr std::int32_t kStackGrowth = 10;
}

XmlHandler::XmlHandler()
    : m_elements(0, kStackGrowth)
{
    // Makes the array take over the reference passed to push, so the caller must not release it
    // too.
    m_elements.setOwnership(Ownership::Adopt);
}

XmlHandler::XmlHandler(const XmlHandler& other)
    : CmObject()
    , INewXmlHandler()
    , m_elements(other.m_elements)
{ }

ResultCode XmlHandler::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<INewXmlHandler>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

IPtr<CmObject> XmlHandler::clone() const
{
    return adopt<CmObject>(new XmlHandler(*this));
}

void XmlHandler::startElement(INewXmlParser* /*parser*/, const char* /*name*/, const char** /*attributes*/) { }

void XmlHandler::endElement(INewXmlParser* /*parser*/, const char* /*name*/) { }

void XmlHandler::characterData(INewXmlParser* /*parser*/, const char* /*text*/, std::int32_t /*length*/) { }

void XmlHandler::comment(INewXmlParser* /*parser*/, const char* /*text*/) { }

void XmlHandler::push(CmObject* element)
{
    static_cast<void>(m_elements.insertAt(0, element)); // fails only without memory
}

CmObject* XmlHandler::top() const
{
    return m_elements.count() > 0 ? m_elements.at(0) : nullptr;
}

void XmlHandler::pop()
{
    if (m_elements.count() > 0)
        m_elements.removeAt(0);
}
