// UFunction: parameter layout, binding to natives, the stored form, and the function
// objects made from recorded declarations.
#include "UObject/Function.h"

#include "Misc/FatalError.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

// Bind copies this value into Func for every function that lacks FUNC_Native, so a function bound
// before this is assigned keeps the value it had at that moment.
FNativeFuncPtr GScriptFunctionEntry = nullptr;

namespace
{
// Port flag of duplication: the derived members travel with the function.
constexpr uint32 DuplicationPortFlag = 0x1000;
} // namespace

// InSuperFunction becomes the UStruct's super and InParamsSize its size. LocalsToInit stays null
// until ComputeParamLayout or a duplicating Serialize fills it.
UFunction::UFunction(const FObjectInitializer& ObjectInitializer, UFunction* InSuperFunction, uint32 InFunctionFlags,
                     uint16 InReplicationOffset, int32 InParamsSize)
    : UStruct(ObjectInitializer, InSuperFunction, InParamsSize)
    , FunctionFlags(InFunctionFlags)
    , ReplicationOffset(InReplicationOffset)
    , RemoteCallId(0)
    , RemoteResponseId(0)
    , LocalsToInit(nullptr)
{
}

void UFunction::Bind()
{
    // Each non-native function shares the one script entry point. A native function instead looks
    // up its own name among its owner class's natives. Func is left as it was when there is no
    // owner class or no native of that name.
    if (!HasAnyFunctionFlags(FUNC_Native))
    {
        Func = GScriptFunctionEntry;
        return;
    }
    if (UClass* OwnerClass = GetOwnerClass())
    {
        if (FNativeFuncPtr Native = OwnerClass->FindNativeByName(GetFName()))
        {
            Func = Native;
        }
    }
}

void UFunction::Link(FArchive& Ar, bool bRelinkExistingProperties)
{
    // The base link runs first, so the layout below reads the property list and offsets as they
    // stand after linking.
    UStruct::Link(Ar, bRelinkExistingProperties);
    ComputeParamLayout();
}

void UFunction::ComputeParamLayout()
{
    // The layout relies on the child list putting the parameters first. Counting stops at the
    // first field that is not a property.
    ParamCount = 0;
    ParamBlockSize = 0;
    // ReturnOffset keeps this initial value when no leading parameter carries CPF_ReturnParm.
    ReturnOffset = 0xFFFF;
    LocalsToInit = nullptr;
    for (UField* Field = Children; Field; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (Property == nullptr)
        {
            break;
        }
        if (Property->HasAnyPropertyFlags(CPF_Parm))
        {
            ++ParamCount;
            // The block size is the end of the last parameter in the list, not the largest end, so
            // it assumes rising offsets. For example, a last parameter at offset 16 with ArrayDim
            // 1 and ElementSize 8 gives 24. Ends above 65535 wrap in the uint16 cast.
            ParamBlockSize = uint16(Property->Offset + Property->ArrayDim * Property->ElementSize);
            if (Property->HasAnyPropertyFlags(CPF_ReturnParm))
            {
                ReturnOffset = uint16(Property->Offset);
            }
            continue;
        }
        // Locals after the parameters matter only with FUNC_HasDefaults. Zero-constructible locals
        // are stepped over, and the first local that needs construction becomes LocalsToInit.
        if (!HasAnyFunctionFlags(FUNC_HasDefaults))
        {
            break;
        }
        if (!Property->HasAnyPropertyFlags(CPF_ZeroConstructor))
        {
            LocalsToInit = Property;
            break;
        }
    }
}

UProperty* UFunction::FindReturnParam() const
{
    // Uses the same scan as ComputeParamLayout but stops at the first non-parameter. Returns null
    // when no leading parameter carries CPF_ReturnParm.
    for (UField* Field = Children; Field; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (Property == nullptr || !Property->HasAnyPropertyFlags(CPF_Parm))
        {
            break;
        }
        if (Property->HasAnyPropertyFlags(CPF_ReturnParm))
        {
            return Property;
        }
    }
    return nullptr;
}

void UFunction::Serialize(FArchive& Ar)
{
    UStruct::Serialize(Ar);
    Ar.SetContainsCode(true);
    Ar << FunctionFlags;
    // FunctionFlags is streamed first because a reader needs FUNC_Net to know whether
    // ReplicationOffset follows.
    if (HasAnyFunctionFlags(FUNC_Net))
    {
        Ar << ReplicationOffset;
    }
    // With the duplication flag, the derived layout is copied as it is. Without it, loading
    // recomputes the layout, and saving writes none of it.
    if ((Ar.GetPortFlags() & DuplicationPortFlag) != 0)
    {
        Ar << ParamCount;
        Ar << ParamBlockSize;
        Ar << ReturnOffset;
        // The archive streams a UObject reference, so the property goes through a local. A loaded
        // object that is not a UProperty comes back as null.
        UObject* LocalsObject = LocalsToInit;
        Ar << LocalsObject;
        LocalsToInit = Cast<UProperty>(LocalsObject);
    }
    else if (Ar.IsLoading())
    {
        ComputeParamLayout();
    }
}

UFunction* CreateFunctionFromDeclaration(UClass* Class, const FFunctionDeclaration& Declaration)
{
    UFunction* Function = NewObject<UFunction>(Class, UFunction::StaticClass(), FName(Declaration.Name),
                                               RF_Public | RF_Transient | RF_Native);
    // FUNC_HasOutParms is added whenever any declared parameter has CPF_OutParm, on top of the
    // declared flags.
    Function->FunctionFlags = Declaration.FunctionFlags;
    for (const FParameterDeclaration& Parameter : Declaration.Parameters)
    {
        if ((Parameter.PropertyFlags & CPF_OutParm) != 0)
        {
            Function->FunctionFlags |= FUNC_HasOutParms;
        }
    }
    Function->InstanceSize = Declaration.ParameterBlockSize;
    Function->InstanceAlignment = Declaration.ParameterBlockAlignment;
    // Properties go to the front of the member list: create them last to first so the
    // parameters stand in declaration order with the return value last.
    for (int32 Index = Declaration.Parameters.Num() - 1; Index >= 0; --Index)
    {
        const FParameterDeclaration& Parameter = Declaration.Parameters[Index];
        CreatePropertyOfType(Function, FName(Parameter.Name), *Parameter.Type, Parameter.Offset,
                             Parameter.PropertyFlags);
    }
    // The parameters keep the offsets the native invoker reads them from.
    Function->StaticLink(false);
    // Bind runs after the flags are final, so FUNC_Native from the declaration decides between the
    // native lookup and the script entry.
    Function->Bind();
    return Function;
}

int32 CreateFunctionsFromDeclarations(UClass* Class, const TArray<const FFunctionDeclaration*>& Declarations)
{
    // The function class is built only when at least one function will be created.
    if (Declarations.Num() > 0)
    {
        // A generated class may be built before the class of functions.
        UFunction::StaticBuildClass();
    }
    for (const FFunctionDeclaration* Declaration : Declarations)
    {
        // Each declaration pointer is dereferenced, so none may be null.
        UFunction* Function = CreateFunctionFromDeclaration(Class, *Declaration);
        // Each function is pushed onto the front of the class's children. The chain therefore
        // lists the new functions in reverse declaration order, ahead of the children already
        // there.
        Function->Next = Class->Children;
        Class->Children = Function;
        Class->AddFunctionToFunctionMap(Function, Function->GetFName());
    }
    return Declarations.Num();
}

VT_IMPLEMENT_INTRINSIC_CLASS(UFunction, UClass)
