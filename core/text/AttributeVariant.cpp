/*
 * Keeps one value at a time in a std::variant, whose held alternative records both the kind and
 * whether the value is owned. The getters ask for their own alternatives and answer 0 or null for
 * others. Storing a new value destroys the former one, which ends any ownership it had.
 */
#include "core/text/AttributeVariant.h"

namespace {
// Joins the call operators of several lambdas in one object, so that std::visit picks the handler
// by the type held.
template <typename... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// clang 14 (the fuzzing compiler) cannot deduce an aggregate's arguments without it.
template <typename... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;
} // namespace

std::uint16_t AttributeVariant::getType() const
{
    // The handlers must all return one type; or-ing two flags gives an int, hence the casts.
    return std::visit(Overloaded {
                          [](std::monostate) { return kNone; },
                          [](std::int64_t) { return kInteger; },
                          [](double) { return kFloat; },
                          [](const char*) { return kText8; },
                          [](const OwnedText8&) { return std::uint16_t(kText8 | kOwned); },
                          [](const char16_t*) { return kText16; },
                          [](const OwnedText16&) { return std::uint16_t(kText16 | kOwned); },
                          [](FUnknown*) { return kObject; },
                          [](const IPtr<FUnknown>&) { return std::uint16_t(kObject | kOwned); },
                      },
        m_value);
}

std::int64_t AttributeVariant::getInt() const
{
    // Nothing is converted: a stored double 2.5 answers 0 here.
    const auto* value = std::get_if<std::int64_t>(&m_value);
    return value ? *value : 0;
}

double AttributeVariant::getFloat() const
{
    const auto* value = std::get_if<double>(&m_value);
    return value ? *value : 0.0;
}

const char* AttributeVariant::getText8() const
{
    // Owned and borrowed text are separate alternatives, so both are tried; the pointer stays the
    // variant's or the lender's.
    if (const auto* owned = std::get_if<OwnedText8>(&m_value))
        return owned->get();
    const auto* borrowed = std::get_if<const char*>(&m_value);
    return borrowed ? *borrowed : nullptr;
}

const char16_t* AttributeVariant::getText16() const
{
    if (const auto* owned = std::get_if<OwnedText16>(&m_value))
        return owned->get();
    const auto* borrowed = std::get_if<const char16_t*>(&m_value);
    return borrowed ? *borrowed : nullptr;
}

FUnknown* AttributeVariant::getObject() const
{
    if (const auto* owned = std::get_if<IPtr<FUnknown>>(&m_value))
        return owned->get();
    const auto* borrowed = std::get_if<FUnknown*>(&m_value);
    return borrowed ? *borrowed : nullptr;
}

void AttributeVariant::clear()
{
    m_value = std::monostate {};
}

void AttributeVariant::setInt(std::int64_t value)
{
    m_value = value;
}

void AttributeVariant::setFloat(double value)
{
    m_value = value;
}

void AttributeVariant::setText(const char* text)
{
    // Only the pointer is kept, so the text must outlive its use here. A null pointer still counts
    // as kText8, not kNone.
    m_value.emplace<const char*>(text);
}

void AttributeVariant::setText(const char16_t* text)
{
    m_value.emplace<const char16_t*>(text);
}

void AttributeVariant::adoptText(char* text)
{
    m_value.emplace<OwnedText8>(text);
}

void AttributeVariant::adoptText(char16_t* text)
{
    m_value.emplace<OwnedText16>(text);
}

void AttributeVariant::setObject(FUnknown* object)
{
    // Takes no reference; the caller keeps the object alive.
    m_value.emplace<FUnknown*>(object);
}

void AttributeVariant::holdObject(IPtr<FUnknown> object)
{
    // A null reference becomes kNone, whereas setObject(nullptr) stays kObject.
    if (object)
        m_value = std::move(object);
    else
        clear();
}

IPtr<FUnknown> AttributeVariant::takeObject()
{
    auto* owned = std::get_if<IPtr<FUnknown>>(&m_value);
    if (owned == nullptr)
        return {};
    // The reference is moved out first, because emplace destroys the alternative that held it. The
    // variant then keeps a borrowed pointer, valid while the returned reference or another one
    // lives, and its type loses kOwned.
    IPtr<FUnknown> reference = std::move(*owned);
    m_value.emplace<FUnknown*>(reference.get());
    return reference;
}
