#pragma once

#include "files/progress/ProgressProxyHook.h"

// The hook one member is written through while a whole archive is built: the member's own byte
// positions become positions of the whole operation (base + position), and the member may not
// change the operation's text or range. Lives for the time of one member.
class UFileArchiveLocalHook : public ProgressProxyHook {
public:
    // base: the operation's position when the member starts.
    UFileArchiveLocalHook(ProgressHook& target, double base)
        : ProgressProxyHook(target)
        , m_base(base)
    { }

    void setText(const char16_t*) override { }
    void setMinimum(double) override { }
    void setMaximum(double) override { }
    void setPosition(double position) override { target().setPosition(m_base + position); }
    [[nodiscard]] double getPosition() const override { return target().getPosition() - m_base; }

private:
    double m_base;
};
