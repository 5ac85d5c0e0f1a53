#include "UObject/ScriptDelegates.h"

#include "HAL/Memory.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Object.h"
#include "UObject/PropertyBase.h"
#include "UObject/Stack.h"
#include "UObject/UObjectRegistration.h"

namespace
{
// Marks the end of a call's parameter expressions in bytecode.
constexpr uint8 EndFunctionParmsToken = 0x16;

// The function a binding calls: the object resolves (pending kill excluded) and its class
// or a super class has a function of the bound name. Null otherwise.
UFunction* FindBoundFunction(const FScriptDelegate& Binding, UObject*& OutObject)
{
    OutObject = nullptr;
    if (Binding.GetFunctionName().IsNone())
    {
        return nullptr;
    }
    UObject* Object = Binding.GetUObject();
    if (Object == nullptr)
    {
        return nullptr;
    }
    UFunction* Function = Object->FindFunction(Binding.GetFunctionName());
    if (Function != nullptr)
    {
        OutObject = Object;
    }
    return Function;
}

// The same weak reference (index and serial number) and the same function name.
bool IsSameBinding(const FScriptDelegate& A, const FScriptDelegate& B)
{
    const FWeakObjectPtr& WeakA = A.GetWeakObject();
    const FWeakObjectPtr& WeakB = B.GetWeakObject();
    return A.GetFunctionName() == B.GetFunctionName() && WeakA.GetObjectIndex() == WeakB.GetObjectIndex() &&
           WeakA.GetSerialNumber() == WeakB.GetSerialNumber();
}
} // namespace

bool FScriptDelegate::ProcessDelegate(void* Parameters) const
{
    UObject* Target = nullptr;
    UFunction* Function = FindBoundFunction(*this, Target);
    if (Function == nullptr)
    {
        return false;
    }
    Target->InvokeWithParams(Function, Parameters);
    return true;
}

bool FScriptDelegate::operator==(const FScriptDelegate& Other) const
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

FArchive& operator<<(FArchive& Ar, FScriptDelegate& Delegate)
{
    Ar << Delegate.Object;
    Ar << Delegate.FunctionName;
    return Ar;
}

int32 FMulticastScriptDelegate::Find(const FScriptDelegate& Binding) const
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

void FMulticastScriptDelegate::AddUnique(const FScriptDelegate& Binding)
{
    if (Find(Binding) == INDEX_NONE)
    {
        InvocationList.Add(Binding);
    }
    Compact();
}

void FMulticastScriptDelegate::Remove(const FScriptDelegate& Binding)
{
    const int32 Index = Find(Binding);
    if (Index != INDEX_NONE)
    {
        RemoveAtSwap(Index);
    }
    Compact();
}

void FMulticastScriptDelegate::RemoveAll(const FScriptDelegate& Binding)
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

bool FMulticastScriptDelegate::Compact()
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

void FMulticastScriptDelegate::Broadcast(void* Parameters)
{
    if (InvocationList.Num() == 0)
    {
        return;
    }
    // The callees may edit the list; this broadcast walks the bindings as they were.
    const TArray<FScriptDelegate> Snapshot = InvocationList;
    for (const FScriptDelegate& Binding : Snapshot)
    {
        UObject* Target = nullptr;
        if (UFunction* Function = FindBoundFunction(Binding, Target))
        {
            Target->InvokeWithParams(Function, Parameters);
            continue;
        }
        // Dead and unbound bindings leave the list; pending-kill objects and missing
        // functions are only skipped. The dead binding itself is looked for: under binding
        // equality a dead binding also equals one whose object is only pending kill.
        if (Binding.GetFunctionName().IsNone() || Binding.GetUObject(true) == nullptr)
        {
            for (int32 Index = 0; Index < InvocationList.Num(); ++Index)
            {
                if (IsSameBinding(InvocationList[Index], Binding))
                {
                    RemoveAtSwap(Index);
                    break;
                }
            }
        }
    }
}

void FMulticastScriptDelegate::RemoveAtSwap(int32 Index)
{
    InvocationList.RemoveAtSwap(Index, 1, true);
}

FArchive& operator<<(FArchive& Ar, FMulticastScriptDelegate& Delegate)
{
    if (Ar.IsSaving())
    {
        Delegate.Compact();
    }
    TArray<FScriptDelegate>& List = Delegate.InvocationList;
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

// Opcode 0x63: signature function, list expression, parameter expressions, 0x16. The
// parameters are evaluated into a block laid out by the signature even when the list is
// None; out parameters are copied in from their storage and not written back.
static void execCallMulticastDelegate(UObject* Context, FFrame& Stack, void* Result)
{
    (void)Result;
    UFunction* Signature = Stack.ReadObject<UFunction>();

    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    FMulticastScriptDelegate* List = reinterpret_cast<FMulticastScriptDelegate*>(Stack.LastPropertyAddress);

    // Sized from the signature, never from a fixed buffer; a signature with members past its
    // parameters still gets room for all of them.
    const int32 BlockSize = Signature->InstanceSize > Signature->ParamBlockSize ? Signature->InstanceSize
                                                                                 : Signature->ParamBlockSize;
    uint8* Block = static_cast<uint8*>(__builtin_alloca_with_align(BlockSize > 0 ? SIZE_T(BlockSize) : 1, 128));
    FMemory::Memzero(Block, SIZE_T(BlockSize > 0 ? BlockSize : 1));

    UField* Field = Signature->Children;
    while (*Stack.Code != EndFunctionParmsToken)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (Property == nullptr)
        {
            Stack.LogfAt(ELogVerbosity::Error, TEXT("More parameters than the delegate signature %s takes"),
                         *Signature->GetName());
            return;
        }
        Stack.LastPropertyAddress = nullptr;
        if (Property->HasAnyPropertyFlags(CPF_OutParm))
        {
            Stack.Step(Context, nullptr);
            if (Stack.LastPropertyAddress != nullptr)
            {
                Property->CopyAllValuesToScript(Block + Property->Offset, Stack.LastPropertyAddress);
            }
        }
        else
        {
            Stack.Step(Context, Block + Property->Offset);
        }
        Field = Property->Next;
    }
    ++Stack.Code;

    if (List != nullptr)
    {
        List->Broadcast(Block);
    }

    for (UProperty* Property = Signature->DestructorChain; Property; Property = Property->NextInDestructorChain)
    {
        if (!Property->HasAnyPropertyFlags(CPF_NoDestructor))
        {
            Property->DestroyValueOfKind(Block + Property->Offset);
        }
    }
}

namespace
{
struct FCallMulticastDelegateRegistration
{
    FCallMulticastDelegateRegistration()
    {
        RegisterNativeOpcode(0x63, &execCallMulticastDelegate);
        RegisterNativeByName(UObject::StaticClass(), "execCallMulticastDelegate", &execCallMulticastDelegate);
    }
};
FCallMulticastDelegateRegistration GCallMulticastDelegateRegistration;
} // namespace
