// Static-initialisation set-up of the object-system module: the console variable read by
// garbage collection, the constant names, the package file extensions and the queued core
// enumerations.
#include "UObject/CoreUObjectStartup.h"

#include "HAL/IConsoleManager.h"
#include "UObject/Enum.h"
#include "UObject/UObjectRegistration.h"

namespace
{
// Default value 1, flags 0. Garbage collection reads it through GetAllowParallelGCValue rather
// than holding the object itself.
FAutoConsoleVariable CVarAllowParallelGC(TEXT("AllowParallelGC"), 1, TEXT("Used to control parallel GC."), 0);

// Its constructor runs during static initialisation of GCoreEnumRegistrant and queues the eight
// core enum builders under /Script/CoreUObject. These are the same getters that
// LinkObjectClassChildren later calls and links.
struct FCoreEnumRegistrant
{
    FCoreEnumRegistrant()
    {
        const TCHAR* const Package = TEXT("/Script/CoreUObject");
        RegisterCompiledInEnumBuilder(&StaticEnum_EAxis, Package);
        RegisterCompiledInEnumBuilder(&StaticEnum_EInterpCurveMode, Package);
        RegisterCompiledInEnumBuilder(&StaticEnum_ELogTimes, Package);
        RegisterCompiledInEnumBuilder(&StaticEnum_EMouseCursor, Package);
        RegisterCompiledInEnumBuilder(&StaticEnum_EPixelFormat, Package);
        RegisterCompiledInEnumBuilder(&StaticEnum_ERangeBoundTypes, Package);
        RegisterCompiledInEnumBuilder(&StaticEnum_ESearchCase, Package);
        RegisterCompiledInEnumBuilder(&StaticEnum_ESearchDir, Package);
    }
};
// Constructing this instance is what queues the enums; it has no other use.
FCoreEnumRegistrant GCoreEnumRegistrant;
} // namespace

FName GLoadErrorsLogName(TEXT("LoadErrors"));
FName GWorldName(TEXT("World"));

// Both extensions keep their leading dot.
const FString GAssetPackageExtension(TEXT(".vasset"));
const FString GMapPackageExtension(TEXT(".vmap"));

// Reads the variable's current value on each call, so a change made through the console is seen by
// the next caller.
int32 GetAllowParallelGCValue()
{
    return CVarAllowParallelGC->GetIntValue();
}
