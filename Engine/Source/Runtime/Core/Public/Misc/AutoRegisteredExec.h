// Self-registering console-command handlers. A command line typed into the console is
// offered to every registered handler in registration order until one of them takes it.
#pragma once

#include "CoreTypes.h"
#include "HAL/MemoryBase.h"

// A handler that joins the process-wide handler list while it exists.
class FAutoRegisteredExec : public FExec
{
public:
    // Appends the handler at the end of the list.
    FAutoRegisteredExec();
    // Removes every entry of this handler; the others keep their order.
    virtual ~FAutoRegisteredExec();

    FAutoRegisteredExec(const FAutoRegisteredExec&) = delete;
    FAutoRegisteredExec& operator=(const FAutoRegisteredExec&) = delete;

    // Offers the line to each registered handler, first registered first; true as soon
    // as one takes it, false when none does. World may be null.
    static bool DispatchAll(UWorld* World, const TCHAR* Cmd, FOutputDevice& Out);
};

// A registered handler that forwards every command to a plain function.
class FStaticFunctionExec : public FAutoRegisteredExec
{
public:
    typedef bool (*FExecFunction)(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);

    explicit FStaticFunctionExec(FExecFunction InFunction)
        : Function(InFunction)
    {
    }

    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override
    {
        return Function(InWorld, Cmd, Ar);
    }

private:
    FExecFunction Function;
};
