// Start of the ICU library over the engine allocator.
//
// ICU must be told its memory functions before it allocates anything, so every piece of
// engine code calls EnsureInitialized before its first ICU call. The first call routes
// ICU's heap to FMemory and loads ICU's common data (linked into the program); later
// calls only return the remembered result.
#pragma once

#include "CoreTypes.h"

struct FIcuInitializer
{
    // Safe from any thread; true when ICU reported success (or a warning).
    static bool EnsureInitialized();

    // True once EnsureInitialized has run and succeeded.
    static bool IsInitialized();
};
