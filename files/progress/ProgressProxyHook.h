/*
 * Forwards the virtual progress calls to a target hook, so an operation given the proxy drives the
 * target's values, nesting and cancel flag. The state these calls would change in the proxy's own
 * base stays unused. A subclass overrides the calls it wants to alter and reaches the original
 * behaviour through target().
 */
#pragma once

#include "files/progress/ProgressHook.h"

// A hook that hands every progress call on to another hook (borrowed: it must outlive this one).
// Its own reference count is its own; subclasses change single calls.
class ProgressProxyHook : public ProgressHook {
public:
    explicit ProgressProxyHook(ProgressHook& target)
        : m_target(target)
    { }
    // Public, unlike the base's destructor, so a proxy can be a local object; such a proxy must
    // not be released to zero, since release deletes it.
    ~ProgressProxyHook() override = default;

    [[nodiscard]] bool isActive() const override { return m_target.isActive(); }
    [[nodiscard]] bool isCanceled() const override { return m_target.isCanceled(); }
    void begin() override { m_target.begin(); }
    void end() override { m_target.end(); }
    void setText(const char16_t* text) override { m_target.setText(text); }
    void setCancelFlag(CancelFlag* flag) override { m_target.setCancelFlag(flag); }
    [[nodiscard]] CancelFlag* getCancelFlag() const override { return m_target.getCancelFlag(); }
    void setMinimum(double minimum) override { m_target.setMinimum(minimum); }
    void setMaximum(double maximum) override { m_target.setMaximum(maximum); }
    void setPosition(double position) override { m_target.setPosition(position); }
    [[nodiscard]] double getPosition() const override { return m_target.getPosition(); }
    void advance(double count) override { m_target.advance(count); }
    void setFlag(bool flag) override { m_target.setFlag(flag); }
    [[nodiscard]] bool getFlag() const override { return m_target.getFlag(); }
    [[nodiscard]] std::int32_t getScale() const override { return m_target.getScale(); }

protected:
    [[nodiscard]] ProgressHook& target() const { return m_target; }

private:
    ProgressHook& m_target;
};
