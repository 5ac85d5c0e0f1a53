/*
 * Resolves asset and class paths for object finders that run while an object is being constructed.
 * Each finder first checks that the thread's stack of object initializers is not empty. It then
 * completes the path with CompleteFinderPath and loads through the object system. On a null result
 * it logs an error naming the class under construction and the completed path, not the caller's
 * text.
 */
#include "UObject/ConstructorHelpers.h"

#include "Containers/String.h"
#include "Logging/LogMacros.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/TextBuffer.h"
#include "UObject/UObjectBaseUtility.h"
#include "UObject/UObjectGlobals.h"

namespace
{
// Strips a ClassName'Path' wrapper and, when the path has no dot, appends "." and its last
// path segment followed by Suffix.
FString CompleteFinderPath(const TCHAR* Path, const TCHAR* Suffix)
{
    FString Completed(Path);
    StripObjectClassFromPath(Completed);
    if (!Completed.Contains(TEXT("."), ESearchCase::CaseSensitive))
    {
        // With no slash, FindLastChar gives INDEX_NONE, so Mid(0) takes the whole string. For
        // example, "/Root/Props/Crate" becomes "/Root/Props/Crate.Crate", or
        // "/Root/Props/Crate.Crate_C" when Suffix is "_C".
        const int32 LastSlash = Completed.FindLastChar(TCHAR('/'));
        const FString LastSegment = Completed.Mid(LastSlash + 1);
        Completed += TEXT(".");
        Completed += LastSegment;
        Completed += Suffix;
    }
    return Completed;
}
} // namespace

void CheckInsideObjectConstructor(const TCHAR* InObjectToFind)
{
    // An empty initializer stack means no constructor is running on this thread, and the lookup
    // stops with a fatal error.
    if (GetTlsObjectInitializers().Num() == 0)
    {
        VT_FATAL_ERROR(TEXT("FObjectFinders can't be used outside of constructors to find %s"), InObjectToFind);
    }
}

void ReportObjectFinderFailure(const TCHAR* InObjectToFind)
{
    const TArray<FObjectInitializer*>& Initializers = GetTlsObjectInitializers();
    // The last initializer is the innermost construction in progress; with none, the class is
    // reported as Unknown.
    UObject* Constructed = Initializers.Num() > 0 ? Initializers.Last()->GetObj() : nullptr;
    const FString ClassName = Constructed != nullptr ? Constructed->GetClass()->GetName() : FString(TEXT("Unknown"));
    const FString Message = FString::Printf(TEXT("CDO Constructor (%s): Failed to find %s\n"), *ClassName, InObjectToFind);
    FDefaultPropertiesFeedback::Get().LogTextAt(ELogVerbosity::Error, Message);
}

UObject* FindAssetAtConstruction(const TCHAR* Path, UClass* Class)
{
    CheckInsideObjectConstructor(Path);
    const FString Completed = CompleteFinderPath(Path, TEXT(""));
    // A null Class falls back to UObject::StaticClass, so any object type at the path is accepted.
    UObject* Found = StaticLoadObject(Class != nullptr ? Class : UObject::StaticClass(), nullptr, *Completed, nullptr,
                                      LoadFlag_None, nullptr, true);
    if (Found == nullptr)
    {
        ReportObjectFinderFailure(*Completed);
    }
    return Found;
}

UClass* FindClassAtConstruction(const TCHAR* Path, UClass* BaseClass)
{
    CheckInsideObjectConstructor(Path);
    // Class paths get "_C" appended to the completed object name, so "/Root/Props/Crate" is looked
    // up as "/Root/Props/Crate.Crate_C".
    const FString Completed = CompleteFinderPath(Path, TEXT("_C"));
    UClass* Found = LoadClassOfBase(BaseClass, nullptr, *Completed, nullptr, LoadFlag_None, nullptr);
    if (Found == nullptr)
    {
        ReportObjectFinderFailure(*Completed);
    }
    return Found;
}
