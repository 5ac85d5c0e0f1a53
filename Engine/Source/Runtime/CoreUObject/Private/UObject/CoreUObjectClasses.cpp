// The class families of the object system's own classes. UObject has the generated form;
// the reflection types are intrinsic and emit the reference tokens of their members (their
// reference functions are added when the streams are assembled).
#include "UObject/Class.h"
#include "UObject/CoreStructs.h"
#include "UObject/Enum.h"
#include "UObject/Function.h"
#include "UObject/Interface.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

namespace
{
// Pushes Child onto the front of Class's singly linked Children list, so fields linked later come
// first when walking Next. Child's own Next is overwritten, so Child must not already be in a list
// whose rest is still needed.
void LinkChild(UClass* Class, UField* Child)
{
    Child->Next = Class->Children;
    Class->Children = Child;
}

// The script event through which script classes run their event graph: no native body, one
// int32 parameter "EntryPoint" at offset 0, a 4-byte parameter block.
UFunction* MakeExecuteUbergraph(UClass* ObjectClass)
{
    UFunction::StaticBuildClass();
    UFunction* Function = NewObject<UFunction>(ObjectClass, UFunction::StaticClass(), FName(TEXT("ExecuteUbergraph")),
                                               RF_Public | RF_Transient | RF_Native);
    Function->FunctionFlags = FUNC_Event | FUNC_Public | FUNC_BlueprintEvent;
    // The parameter block is exactly one int32, with int32 alignment, to match the single
    // EntryPoint parameter created at offset 0.
    Function->InstanceSize = int32(sizeof(int32));
    Function->InstanceAlignment = int32(alignof(int32));
    CreatePropertyOfType(Function, FName(TEXT("EntryPoint")), VtReflection::TPropertyTypeOf<int32>::Type, 0,
                         CPF_Parm | CPF_ZeroConstructor | CPF_IsPlainOldData);
    // Linking and binding come after EntryPoint is created, so the finished function already has
    // its parameter.
    Function->StaticLink(false);
    Function->Bind();
    return Function;
}
} // namespace

namespace VtReflection
{
void LinkObjectClassChildren(UClass* ObjectClass)
{
    // These are the same eight enum getters that FCoreEnumRegistrant queues under
    // /Script/CoreUObject. Each returned enum is prepended to the class's Children.
    UEnum* (*const EnumGetters[])() = {
        &StaticEnum_EAxis,           &StaticEnum_EInterpCurveMode, &StaticEnum_ELogTimes,
        &StaticEnum_EMouseCursor,    &StaticEnum_EPixelFormat,     &StaticEnum_ERangeBoundTypes,
        &StaticEnum_ESearchCase,     &StaticEnum_ESearchDir,
    };
    for (UEnum* (*Getter)() : EnumGetters)
    {
        LinkChild(ObjectClass, Getter());
    }
    LinkCoreStructs(ObjectClass);
    // ExecuteUbergraph is linked after the enums, so LinkChild puts it ahead of them in Children.
    UFunction* ExecuteUbergraph = MakeExecuteUbergraph(ObjectClass);
    LinkChild(ObjectClass, ExecuteUbergraph);
    // Adding the function to the function map as well makes it reachable by name, not only by
    // walking Children.
    ObjectClass->AddFunctionToFunctionMap(ExecuteUbergraph, ExecuteUbergraph->GetFName());
}
} // namespace VtReflection

VT_IMPLEMENT_CLASS(UObject, UObject)

VT_IMPLEMENT_INTRINSIC_CLASS(UInterface, UObject,
    Class->InstanceReferenceReporter = &VtReflection::AddNoReferencedObjects;)

VT_IMPLEMENT_INTRINSIC_CLASS(UField, UObject,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UField, Next), FName(TEXT("Next")));)

void UStruct::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    // UStruct reports nothing through this function. Its object members SuperStruct, Children and
    // ScriptObjectReferences are described instead by the reference tokens emitted in its class
    // body below.
    VtReflection::AddNoReferencedObjects(InThis, Collector);
}

// Emits two single object references and one array of object references. A new object member of
// UStruct appears in the reference tokens only if a matching Emit call is added here.
VT_IMPLEMENT_INTRINSIC_CLASS(UStruct, UObject,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UStruct, SuperStruct), FName(TEXT("SuperStruct")));
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UStruct, Children), FName(TEXT("Children")));
    Class->EmitObjectArrayReference(VT_MEMBER_OFFSET(UStruct, ScriptObjectReferences),
                                    FName(TEXT("ScriptObjectReferences")));)

VT_IMPLEMENT_INTRINSIC_CLASS(UClass, UPackage,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UClass, ClassDefaultObject), FName(TEXT("ClassDefaultObject")));
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UClass, ClassWithin), FName(TEXT("ClassWithin")));
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UClass, ClassGeneratedBy), FName(TEXT("ClassGeneratedBy")));
    Class->EmitObjectArrayReference(VT_MEMBER_OFFSET(UClass, NetFields), FName(TEXT("NetFields")));)
