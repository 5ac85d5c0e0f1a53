// The handler list is used on the game thread and during single-threaded start-up, so it
// takes no lock. It is made on first use and never freed: handlers in static objects
// remove themselves at exit in any order.
#include "Misc/AutoRegisteredExec.h"

#include "Containers/Array.h"
#include "Misc/FatalError.h"

namespace
{
    TArray<FExec*>& GetRegisteredExecs()
    {
        static TArray<FExec*>* Handlers = new TArray<FExec*>();
        return *Handlers;
    }
}

bool FExec::Exec(UWorld*, const TCHAR*, FOutputDevice&)
{
    LowLevelFatalError(__FILE__, __LINE__, TEXT("Pure virtual not implemented (%s)"), TEXT("FExec::Exec"));
}

FAutoRegisteredExec::FAutoRegisteredExec()
{
    GetRegisteredExecs().Add(this);
}

FAutoRegisteredExec::~FAutoRegisteredExec()
{
    GetRegisteredExecs().Remove(this);
}

bool FAutoRegisteredExec::DispatchAll(UWorld* World, const TCHAR* Cmd, FOutputDevice& Out)
{
    TArray<FExec*>& Handlers = GetRegisteredExecs();
    for (int32 Index = 0; Index < Handlers.Num(); ++Index)
    {
        if (Handlers[Index]->Exec(World, Cmd, Out))
        {
            return true;
        }
    }
    return false;
}
