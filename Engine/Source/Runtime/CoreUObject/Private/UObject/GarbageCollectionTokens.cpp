// Reference tokens of the composite property kinds and the add-referenced-objects hooks of
// the class and property classes.
#include "UObject/GarbageCollection.h"

#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Function.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/PropertyObject.h"
#include "UObject/ScriptStruct.h"

// ---------------------------------------------------------------------------------------
// Token emission

void UArrayProperty::EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const
{
    // Arrays whose inner property cannot hold a strong reference emit nothing. Any inner kind
    // other than struct, object or interface is fatal.
    if (Inner == nullptr || !Inner->CanHoldStrongReference())
    {
        return;
    }
    const int32 At = BaseOffset + Offset;
    if (Inner->IsA(UStructProperty::StaticClass()))
    {
        // Inside the struct-array block, offsets count from each element, so the inner struct is
        // emitted with base 0 and ElementSize as the stride. The returned SkipIndex pairs with the
        // end call.
        const int32 SkipIndex = OwnerClass.EmitStructArrayBegin(At, GetFName(), Inner->ElementSize);
        Inner->EmitReferenceTokens(OwnerClass, 0);
        OwnerClass.EmitStructArrayEnd(SkipIndex);
    }
    else if (Inner->IsA(UObjectProperty::StaticClass()))
    {
        OwnerClass.EmitObjectArrayReference(At, GetFName());
    }
    else if (Inner->IsA(UInterfaceProperty::StaticClass()))
    {
        const int32 SkipIndex = OwnerClass.EmitStructArrayBegin(At, GetFName(), Inner->ElementSize);
        // Each interface element gets one object reference at offset 0.
        OwnerClass.EmitObjectReference(0, Inner->GetFName());
        OwnerClass.EmitStructArrayEnd(SkipIndex);
    }
    else
    {
        VT_FATAL_ERROR(TEXT("Encountered unknown property containing object or name reference: %s in %s"),
                       *Inner->GetFullName(), *GetFullName());
    }
}

void UStructProperty::EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const
{
    if (Struct == nullptr)
    {
        return;
    }
    const int32 At = BaseOffset + Offset;
    // A struct with a native referenced-objects hook emits one token of that kind followed by the
    // hook's pointer in the stream. This path is taken before the strong-reference check.
    if (Struct->HasAnyStructFlags(STRUCT_AddStructReferencedObjects) && Struct->GetNativeOps() != nullptr &&
        Struct->GetNativeOps()->AddStructReferencedObjects() != nullptr)
    {
        OwnerClass.EmitFixedArrayBegin(At, GetFName(), ElementSize, ArrayDim);
        OwnerClass.EmitObjectReference(At, GetFName(), GCRT_AddStructReferencedObjects);
        OwnerClass.ReferenceTokens.AppendPointer(
            reinterpret_cast<const void*>(Struct->GetNativeOps()->AddStructReferencedObjects()));
        OwnerClass.EmitFixedArrayEnd(ArrayDim);
        return;
    }
    if (!CanHoldStrongReference())
    {
        return;
    }
    OwnerClass.EmitFixedArrayBegin(At, GetFName(), ElementSize, ArrayDim);
    for (UProperty* Property = Struct->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        // Nested properties are emitted with At as their base. A property at offset 8 inside a
        // struct at offset 32 emits at 40.
        Property->EmitReferenceTokens(OwnerClass, At);
    }
    OwnerClass.EmitFixedArrayEnd(ArrayDim);
}

// ---------------------------------------------------------------------------------------
// Add-referenced-objects hooks

void UByteProperty::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UByteProperty* This = static_cast<UByteProperty*>(InThis);
    // Each property hook reports the type object it points to, with the property itself as the
    // referencer.
    Collector.AddReferencedObject(This->Enum, This);
}

void UObjectPropertyBase::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UObjectPropertyBase* This = static_cast<UObjectPropertyBase*>(InThis);
    Collector.AddReferencedObject(This->PropertyClass, This);
}

void UClassProperty::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UClassProperty* This = static_cast<UClassProperty*>(InThis);
    Collector.AddReferencedObject(This->MetaClass, This);
    // Class properties report MetaClass and then, through the base hook, PropertyClass.
    UObjectPropertyBase::AddReferencedObjects(InThis, Collector);
}

void UAssetClassProperty::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UAssetClassProperty* This = static_cast<UAssetClassProperty*>(InThis);
    Collector.AddReferencedObject(This->MetaClass, This);
    UObjectPropertyBase::AddReferencedObjects(InThis, Collector);
}

void UArrayProperty::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UArrayProperty* This = static_cast<UArrayProperty*>(InThis);
    Collector.AddReferencedObject(This->Inner, This);
}

void UStructProperty::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UStructProperty* This = static_cast<UStructProperty*>(InThis);
    Collector.AddReferencedObject(This->Struct, This);
}

void UClass::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UClass* This = static_cast<UClass*>(InThis);
    for (FImplementedInterface& Interface : This->Interfaces)
    {
        Collector.AddReferencedObject(Interface.Class, This);
    }
    for (auto& Pair : This->FunctionsByName)
    {
        Collector.AddReferencedObject(Pair.Value, This);
    }
    Collector.AddReferencedObject(This->ClassWithin, This);
    Collector.AddReferencedObject(This->ClassGeneratedBy, This);
    // Collectors that ignore the archetype reference get the default object's references through
    // InstanceReferenceReporter instead of the object itself. When the reporter or the default
    // object is null, nothing is reported.
    if (Collector.IsIgnoringArchetypeRef())
    {
        if (This->ClassDefaultObject != nullptr && This->InstanceReferenceReporter != nullptr)
        {
            This->InstanceReferenceReporter(This->ClassDefaultObject, Collector);
        }
    }
    else
    {
        Collector.AddReferencedObject(This->ClassDefaultObject, This);
    }
}
