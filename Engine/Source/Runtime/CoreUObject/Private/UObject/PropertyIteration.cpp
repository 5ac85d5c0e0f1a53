/*
 * Walks the properties of a struct and finds a property by name, stopping with a fatal error when
 * it is missing. It also locates the byte and bit mask of a bool member. FPropertyIterator holds
 * the cursor state: a caller steps CurrentField to its Next, then calls Advance. Advance either
 * stays on a qualifying field or sets CurrentField to null at the end. It visits the struct's own
 * fields, then each implemented interface class's fields, then repeats this up the super chain.
 * The bool locator sets the member in a shared zeroed scratch buffer and reads back which byte
 * changed.
 */
#include "UObject/PropertyIteration.h"

#include "HAL/Memory.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"

#include <cstring>

namespace
{
    // The super struct of a structure, script structure or class; none for a function.
    UStruct* InheritanceParent(UStruct* Struct)
    {
        // A function's super struct is not followed, so parameters of an overridden function are
        // never visited twice.
        return Struct->IsA(UFunction::StaticClass()) ? nullptr : Struct->GetSuperStruct();
    }

    bool Qualifies(const UField* Field, bool bIncludeDeprecated)
    {
        if (!Field->GetClass()->HasAnyCastFlag(CASTCLASS_UProperty))
        {
            return false;
        }
        // Only properties qualify; deprecated ones only when requested.
        return bIncludeDeprecated || !static_cast<const UProperty*>(Field)->HasAnyPropertyFlags(CPF_Deprecated);
    }

    // One scratch owner for every bool member located; it grows, is never shrunk, and is
    // all zero between calls.
    uint8* GBoolScratch = nullptr;
    uint32 GBoolScratchSize = 0;
}

FPropertyIterator::FPropertyIterator(UStruct* InStruct, bool bInIncludeSuper, bool bInIncludeDeprecated, bool bInIncludeInterfaces)
    : CurrentStruct(InStruct)
    , CurrentField(InStruct != nullptr ? InStruct->Children : nullptr)
    , bIncludeSuper(bInIncludeSuper)
    , bIncludeDeprecated(bInIncludeDeprecated)
    , bIncludeInterfaces(bInIncludeInterfaces)
{
}

// Advance never moves off a field that already qualifies, so callers must step to Next before
// calling it again.
void FPropertyIterator::Advance()
{
    if (CurrentStruct == nullptr)
    {
        return;
    }
    for (;;)
    {
        for (; CurrentField != nullptr; CurrentField = CurrentField->Next)
        {
            if (Qualifies(CurrentField, bIncludeDeprecated))
            {
                return;
            }
        }
        if (bIncludeInterfaces && CurrentStruct->IsA(UClass::StaticClass()))
        {
            const UClass* Class = static_cast<const UClass*>(CurrentStruct);
            // Only each interface class's own Children are visited, not that interface's super
            // structs.
            if (++InterfaceIndex < Class->Interfaces.Num())
            {
                const UClass* InterfaceClass = Class->Interfaces[InterfaceIndex].Class;
                CurrentField = InterfaceClass != nullptr ? InterfaceClass->Children : nullptr;
                continue;
            }
        }
        if (!bIncludeSuper)
        {
            CurrentField = nullptr;
            return;
        }
        CurrentStruct = InheritanceParent(CurrentStruct);
        if (CurrentStruct == nullptr)
        {
            CurrentField = nullptr;
            return;
        }
        // The interface index resets for the next struct up the chain.
        InterfaceIndex = -1;
        CurrentField = CurrentStruct->Children;
    }
}

UProperty* FindFieldOrFatal(UStruct* Scope, FName Name)
{
    if (Name.IsNone() || Scope == nullptr)
    {
        return nullptr;
    }
    // Searches Scope and then each outer that is a struct, for example a function and then its
    // owning class. Deprecated fields and super structs are included; interfaces are not.
    for (UObject* Search = Scope; Search != nullptr && Search->IsA(UStruct::StaticClass()); Search = Search->GetOuter())
    {
        FPropertyIterator It(static_cast<UStruct*>(Search), true, true, false);
        for (It.Advance(); It.CurrentField != nullptr; It.CurrentField = It.CurrentField->Next, It.Advance())
        {
            const FName FieldName = It.CurrentField->GetFName();
            // Both the name and its number suffix must match.
            if (FieldName == Name && FieldName.GetNumber() == Name.GetNumber())
            {
                return static_cast<UProperty*>(It.CurrentField);
            }
        }
    }
    // Reached only when no struct in the chain has the name; a None name or null Scope returns
    // null before this.
    LowLevelFatalError("Runtime/CoreUObject/Public/UObject/VantorType", 3109, TEXT("Failed to find %s %s in %s"),
                       *UProperty::StaticClass()->GetName(), *Name.ToString(), *Scope->GetFullName());
}

void FindBoolBitfieldByteAndMask(FBoolMemberLocator& Locator, uint32 OwnerSize)
{
    // The scratch buffer is replaced only when it is too small, and each new one is zeroed,
    // keeping it all zero on entry.
    if (GBoolScratch == nullptr || GBoolScratchSize < OwnerSize)
    {
        FMemory::Free(GBoolScratch);
        GBoolScratch = static_cast<uint8*>(FMemory::Malloc(OwnerSize));
        std::memset(GBoolScratch, 0, OwnerSize);
        GBoolScratchSize = OwnerSize;
    }
    Locator.ByteOffset = 0;
    Locator.Mask = 0;
    Locator.Set(GBoolScratch, true);
    // Setting the member true in zeroed memory changes exactly the bits it owns. Example: bit 2 of
    // byte 3 gives ByteOffset 3 and Mask 4. If nothing changes, both stay 0.
    for (uint32 Index = 0; Index < OwnerSize; ++Index)
    {
        if (GBoolScratch[Index] != 0)
        {
            Locator.ByteOffset = int32(Index);
            Locator.Mask = GBoolScratch[Index];
            break;
        }
    }
    // Writing false restores the all-zero state the next call depends on.
    Locator.Set(GBoolScratch, false);
}
