// Renaming objects: a new name and optionally a new outer, keeping memory and index.
#include "UObject/Object.h"

#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

void UObject::PostRename(UObject* OldOuter, FName OldName)
{
}

bool UObject::Rename(const TCHAR* InName, UObject* NewOuter, uint32 Flags)
{
    UClass* RequiredOuterClass = GetClass()->ClassWithin;
    if (NewOuter != nullptr && RequiredOuterClass != nullptr && !NewOuter->IsA(RequiredOuterClass)
        && !HasAnyFlags(RF_ClassDefaultObject))
    {
        VT_FATAL_ERROR(TEXT("Cannot rename %s into Outer %s as it is not of type %s"), *GetFullName(),
                       *NewOuter->GetFullName(), *RequiredOuterClass->GetName());
    }

    UObject* SearchOuter = (Flags & REN_ForceGlobalUnique) != 0 ? reinterpret_cast<UObject*>(ANY_PACKAGE) : NewOuter;
    // Without a new outer the name has to be free beside the object where it stays.
    UObject* NameScope = SearchOuter != nullptr ? SearchOuter : GetOuter();

    if (InName != nullptr)
    {
        if (UObject* Existing = StaticFindObject(nullptr, NameScope, InName, true))
        {
            if (Existing == this)
            {
                // Only a change of case goes on.
                if (GetName().Equals(InName, ESearchCase::CaseSensitive))
                {
                    return true;
                }
            }
            else if ((Flags & REN_Test) != 0)
            {
                return false;
            }
            else
            {
                VT_FATAL_ERROR(TEXT("Renaming an object (%s) on top of an existing object (%s) is not allowed"),
                               *Existing->GetFullName(), *GetFullName());
            }
        }
    }

    if ((Flags & REN_Test) != 0)
    {
        return true;
    }

    // A package has no outer package whose loaders would be reset; a null outer would
    // detach every loader of the process.
    if ((Flags & REN_ForceNoResetLoaders) == 0 && GetOuter() != nullptr)
    {
        ResetPackageLoaders(GetOuter());
    }

    const FName OldName = GetFName();
    const FName NewName = InName != nullptr ? FName(InName) : MakeUniqueName(NameScope, GetClass());

    if ((Flags & REN_NonTransactional) == 0)
    {
        Modify((Flags & REN_DoNotDirty) == 0);
    }

    UObject* OldOuter = GetOuter();
    if (NewOuter != nullptr && (Flags & REN_DoNotDirty) == 0)
    {
        NewOuter->MarkPackageDirty();
    }

    SetNameAndOuter(this, NewName, NewOuter);

    PostRename(OldOuter, OldName);
    return true;
}
