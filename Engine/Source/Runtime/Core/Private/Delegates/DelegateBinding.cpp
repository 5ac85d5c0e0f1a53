#include "Delegates/DelegateBinding.h"
#include "Delegates/DelegateHandleCounter.h"

// Constant-initialised, so handles may be taken by static initialisers of any file.
static constinit FDelegateHandleCounter GDelegateHandleCounter(1);

uint64 NewDelegateHandle()
{
    return GDelegateHandleCounter.Next();
}
