#pragma once

#include "core/base/IPtr.h"

#include <atomic>
#include <cstdint>

class IValue2;

// How a long operation (copying, building or extracting an archive) reports its progress and
// learns that the user cancelled. The hook draws nothing: displays attach to its value objects (a
// progress value with minimum and maximum, a status text value, a yes/no flag value) or derive
// from it. The values are the services layer's, seen through IValue2: positions and the range
// are set as integers (saturating; the scale keeps them in range), and setting them tells the
// value's target. The flag value is a plain "UValue" made through the class registry; while no
// layer has registered that class the hook keeps no flag value, and the flag reads false.
//
// Producers set the scale so that the total fits the progress range, call begin, then
// setPosition or advance after each chunk, stop as soon as isCanceled answers true, and call end.
//
// Reference counted (count 1 on construction, the creator's). Threads: the operation's thread
// uses the hook; only the cancel flag is shared, and it is atomic, so another thread (the user
// interface) may set it while the operation polls it.
class ProgressHook {
public:
    // A caller's cancel flag: non-zero means stop.
    using CancelFlag = std::atomic<std::uint8_t>;

    ProgressHook();
    ProgressHook(const ProgressHook&) = delete;
    ProgressHook& operator=(const ProgressHook&) = delete;

    std::uint32_t addRef();
    // Deletes the hook at zero; the count then stays negative.
    std::uint32_t release();

    [[nodiscard]] virtual bool isActive() const { return m_nesting > 0; }
    // A cancel flag is attached and not 0.
    [[nodiscard]] virtual bool isCanceled() const;
    virtual void begin() { ++m_nesting; }
    virtual void end() { --m_nesting; }
    // The status value takes the text, when there is one.
    virtual void setText(const char16_t* text);
    // Attaches the caller's flag (borrowed: it must outlive its attachment); null detaches.
    virtual void setCancelFlag(CancelFlag* flag) { m_cancelFlag = flag; }
    [[nodiscard]] virtual CancelFlag* getCancelFlag() const { return m_cancelFlag; }
    // The progress value's range and position; ignored without a progress value.
    virtual void setMinimum(double minimum);
    virtual void setMaximum(double maximum);
    virtual void setPosition(double position);
    // 0 without a progress value.
    [[nodiscard]] virtual double getPosition() const;
    virtual void advance(double count);
    virtual void setFlag(bool flag);
    [[nodiscard]] virtual bool getFlag() const;
    // The divisor for raw counts before they are set as positions; 1 on construction.
    [[nodiscard]] virtual std::int32_t getScale() const { return m_scale; }

    void setScale(std::int32_t scale) { m_scale = scale; }
    // Sets the attached flag to 1 and answers it; null when none is attached.
    CancelFlag* cancel();
    // The value objects displays attach to; the hook holds a reference to each (null allowed).
    void setProgressValue(IValue2* value);
    void setStatusValue(IValue2* value);

protected:
    virtual ~ProgressHook();

private:
    std::atomic<std::int32_t> m_refCount { 1 };
    IPtr<IValue2> m_progress;
    IPtr<IValue2> m_status;
    IPtr<IValue2> m_flag;
    CancelFlag* m_cancelFlag = nullptr;
    std::int32_t m_nesting = 0;
    std::int32_t m_scale = 1;
};
