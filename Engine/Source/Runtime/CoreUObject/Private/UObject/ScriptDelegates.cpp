#include "UObject/ScriptDelegates.h"

#include "Serialization/Archive.h"
#include "UObject/Object.h"

bool FDynamicDelegate::operator==(const FDynamicDelegate& Other) const
{
    if (FunctionName != Other.FunctionName)
    {
        return false;
    }
    const FWeakObjectPtr& A = Object.GetWeakPtr();
    const FWeakObjectPtr& B = Other.Object.GetWeakPtr();
    if (A.GetObjectIndex() == B.GetObjectIndex() && A.GetSerialNumber() == B.GetSerialNumber())
    {
        return true;
    }
    return A.Get() == B.Get();
}

FArchive& operator<<(FArchive& Ar, FDynamicDelegate& Delegate)
{
    Ar << Delegate.Object;
    Ar << Delegate.FunctionName;
    return Ar;
}

int32 FDynamicMulticastDelegate::Find(const FDynamicDelegate& Binding) const
{
    for (int32 Index = 0; Index < InvocationList.Num(); ++Index)
    {
        if (InvocationList[Index] == Binding)
        {
            return Index;
        }
    }
    return INDEX_NONE;
}

void FDynamicMulticastDelegate::AddUnique(const FDynamicDelegate& Binding)
{
    if (Find(Binding) == INDEX_NONE)
    {
        InvocationList.Add(Binding);
    }
    Compact();
}

void FDynamicMulticastDelegate::Remove(const FDynamicDelegate& Binding)
{
    const int32 Index = Find(Binding);
    if (Index != INDEX_NONE)
    {
        RemoveAtSwap(Index);
    }
    Compact();
}

void FDynamicMulticastDelegate::RemoveAll(const FDynamicDelegate& Binding)
{
    for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index)
    {
        if (InvocationList[Index] == Binding)
        {
            RemoveAtSwap(Index);
        }
    }
    Compact();
}

bool FDynamicMulticastDelegate::Compact()
{
    for (int32 Index = 0; Index < InvocationList.Num();)
    {
        if (InvocationList[Index].IsCompactable())
        {
            // The last binding moves here and is examined next.
            RemoveAtSwap(Index);
        }
        else
        {
            ++Index;
        }
    }
    return true;
}

void FDynamicMulticastDelegate::RemoveAtSwap(int32 Index)
{
    InvocationList.RemoveAtSwap(Index, 1, true);
}

FArchive& operator<<(FArchive& Ar, FDynamicMulticastDelegate& Delegate)
{
    if (Ar.IsSaving())
    {
        Delegate.Compact();
    }
    TArray<FDynamicDelegate>& List = Delegate.InvocationList;
    int32 Count = List.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        // A binding takes at least one byte; a count the archive cannot hold is damage.
        const int64 Remaining = Ar.GetRemainingBytes();
        if (Count < 0 || (Remaining >= 0 && int64(Count) > Remaining))
        {
            Ar.SetError();
            List.Empty();
            return Ar;
        }
        List.Empty();
        List.SetNum(Count);
    }
    for (int32 Index = 0; Index < List.Num(); ++Index)
    {
        Ar << List[Index];
    }
    if (Ar.IsLoading())
    {
        Delegate.Compact();
    }
    return Ar;
}
