#include "UObject/LinkerPlaceholders.h"

#include "UObject/Linker.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyObject.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include <cstring>

VT_IMPLEMENT_INTRINSIC_CLASS(ULinkerPlaceholderClass, UPackage)
VT_IMPLEMENT_INTRINSIC_CLASS(ULinkerPlaceholderExportObject, UObject)

// ---------------------------------------------------------------------------------------
// ULinkerPlaceholderClass

ULinkerPlaceholderClass::ULinkerPlaceholderClass(const FObjectInitializer& ObjectInitializer) : UClass(ObjectInitializer)
{
}

ULinkerPlaceholderClass::~ULinkerPlaceholderClass()
{
}

void ULinkerPlaceholderClass::PostInitProperties()
{
    UClass::PostInitProperties();
}

void ULinkerPlaceholderClass::Bind()
{
    // A placeholder has no super class to take these from. An export whose class is still a
    // placeholder is made as a plain object, so the placeholder also takes the layout that goes
    // with the constructor: with its own empty layout the object would be built past its memory.
    UClass* ObjectClass = UObject::StaticClass();
    ClassConstructor = ObjectClass->ClassConstructor;
    InstanceReferenceReporter = ObjectClass->InstanceReferenceReporter;
    // Size and alignment only grow: a placeholder already laid out larger than the plain object
    // class keeps its own values.
    if (InstanceSize < ObjectClass->InstanceSize)
    {
        InstanceSize = ObjectClass->InstanceSize;
    }
    if (InstanceAlignment < ObjectClass->InstanceAlignment)
    {
        InstanceAlignment = ObjectClass->InstanceAlignment;
    }
    UClass::Bind();
}

// Linear scan against the live targets of the weak pointers, so the same property is recorded only
// once.
void ULinkerPlaceholderClass::AddReferencingProperty(UProperty* Property)
{
    for (const TWeakObjectPtr<UProperty>& Existing : ReferencingProperties)
    {
        if (Existing.Get() == Property)
        {
            return;
        }
    }
    ReferencingProperties.Add(TWeakObjectPtr<UProperty>(Property));
}

void ULinkerPlaceholderClass::RemoveReferencingProperty(UProperty* Property)
{
    // Walks backwards so RemoveAt does not shift entries still to be visited; every matching entry
    // is removed, not just the first.
    for (int32 Index = ReferencingProperties.Num() - 1; Index >= 0; --Index)
    {
        if (ReferencingProperties[Index].Get() == Property)
        {
            ReferencingProperties.RemoveAt(Index);
        }
    }
}

// A slot is a duplicate only when both structure and offset match; the same structure at another
// offset adds a new slot.
void ULinkerPlaceholderClass::AddReferencingScriptSlot(UStruct* Struct, int32 Offset)
{
    for (const FScriptSlot& Slot : ReferencingScriptSlots)
    {
        if (Slot.Struct.Get() == Struct && Slot.Offset == Offset)
        {
            return;
        }
    }
    FScriptSlot Slot;
    Slot.Struct = Struct;
    Slot.Offset = Offset;
    ReferencingScriptSlots.Add(Slot);
}

// Returns the number of fields rewritten, so one property matching in more than one of the casts
// below adds more than one to the count.
int32 ULinkerPlaceholderClass::ReplaceRecordedReferences(UClass* RealClass)
{
    int32 Replaced = 0;
    for (const TWeakObjectPtr<UProperty>& Weak : ReferencingProperties)
    {
        UProperty* Property = Weak.Get(true);
        if (Property == nullptr)
        {
            continue;
        }
        if (UObjectPropertyBase* ObjectProperty = Cast<UObjectPropertyBase>(Property))
        {
            if (ObjectProperty->PropertyClass == this)
            {
                ObjectProperty->PropertyClass = RealClass;
                ++Replaced;
            }
        }
        if (UClassProperty* ClassProperty = Cast<UClassProperty>(Property))
        {
            if (ClassProperty->MetaClass == this)
            {
                ClassProperty->MetaClass = RealClass;
                ++Replaced;
            }
        }
        if (UInterfaceProperty* InterfaceProperty = Cast<UInterfaceProperty>(Property))
        {
            if (InterfaceProperty->InterfaceClass == this)
            {
                InterfaceProperty->InterfaceClass = RealClass;
                ++Replaced;
            }
        }
    }

    // Slots are kept as offsets into the structure's script: the script may have been
    // reallocated since the slot was read, and a structure gone meanwhile is skipped.
    for (const FScriptSlot& Slot : ReferencingScriptSlots)
    {
        UStruct* Struct = Slot.Struct.Get(true);
        // The bound is computed in 64 bits so a large offset cannot overflow; for example, offset
        // 10 in a 16-byte script needs bytes 10 to 17 and is skipped.
        if (Struct == nullptr || Slot.Offset < 0 || int64(Slot.Offset) + int64(sizeof(uint64)) > Struct->Script.Num())
        {
            continue;
        }
        uint64 Stored = 0;
        // Copied byte by byte because the offset need not be aligned for a uint64 read.
        std::memcpy(&Stored, Struct->Script.GetData() + Slot.Offset, sizeof(Stored));
        // A slot is rewritten only while it still holds this placeholder's address, so a slot
        // already changed is left alone.
        if (Stored != uint64(UPTRINT(this)))
        {
            continue;
        }
        Stored = uint64(UPTRINT(RealClass));
        std::memcpy(Struct->Script.GetData() + Slot.Offset, &Stored, sizeof(Stored));
        ++Replaced;
        // Keeps the structure's object reference list in step with the rewritten script; each
        // entry equal to this is replaced.
        for (UObject*& Reference : Struct->ScriptObjectReferences)
        {
            if (Reference == this)
            {
                Reference = RealClass;
            }
        }
    }

    // Lists are cleared whether or not entries matched, so a second call finds nothing and returns
    // 0.
    ReferencingProperties.Empty();
    ReferencingScriptSlots.Empty();
    bResolved = true;
    return Replaced;
}

// ---------------------------------------------------------------------------------------
// ULinkerPlaceholderExportObject

namespace
{
// Replaces Placeholder by Real in the value of Property at Value (one element); recurses into
// structures and arrays. Returns the number of values replaced.
int32 ReplaceInValue(const UProperty* Property, void* Value, UObject* Placeholder, UObject* Real, int32 Depth);

// Follows the property chain and visits every static array element on its own, so a property with
// ArrayDim 3 yields three values.
int32 ReplaceInContainer(const UStruct* Struct, void* Container, UObject* Placeholder, UObject* Real, int32 Depth)
{
    int32 Replaced = 0;
    for (UProperty* Property = Struct->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
        {
            Replaced += ReplaceInValue(Property, Property->ContainerPtrToValuePtr<void>(Container, Index), Placeholder,
                                       Real, Depth);
        }
    }
    return Replaced;
}

int32 ReplaceInValue(const UProperty* Property, void* Value, UObject* Placeholder, UObject* Real, int32 Depth)
{
    // Structures cannot contain themselves by value; the limit only guards damaged layouts.
    constexpr int32 MaxDepth = 64;
    // Past the limit the whole subtree counts as 0 replacements and is left unchanged.
    if (Depth > MaxDepth)
    {
        return 0;
    }
    // Only a pointer equal to the placeholder is replaced; any other value is kept.
    if (const UObjectPropertyBase* ObjectProperty = Cast<UObjectPropertyBase>(Property))
    {
        if (ObjectProperty->GetObjectPropertyValue(Value) == Placeholder)
        {
            ObjectProperty->SetObjectPropertyValue(Value, Real);
            return 1;
        }
        return 0;
    }
    // A structure property is searched as a nested container one level deeper; with no structure
    // set it yields 0.
    if (const UStructProperty* StructProperty = Cast<UStructProperty>(Property))
    {
        return StructProperty->Struct != nullptr
                   ? ReplaceInContainer(StructProperty->Struct, Value, Placeholder, Real, Depth + 1)
                   : 0;
    }
    if (const UArrayProperty* ArrayProperty = Cast<UArrayProperty>(Property))
    {
        if (ArrayProperty->Inner == nullptr)
        {
            return 0;
        }
        int32 Replaced = 0;
        FScriptArrayHelper Helper(ArrayProperty, Value);
        for (int32 Index = 0; Index < Helper.Num(); ++Index)
        {
            Replaced += ReplaceInValue(ArrayProperty->Inner, Helper.GetRawPtr(Index), Placeholder, Real, Depth + 1);
        }
        return Replaced;
    }
    // Any other property kind is left untouched.
    return 0;
}
} // namespace

// Duplicates are judged by the pair of property and object, so one property recorded for two
// objects gives two entries.
void ULinkerPlaceholderExportObject::AddReferencingProperty(UProperty* Property, UObject* Object)
{
    for (const FReferencingProperty& Existing : ReferencingProperties)
    {
        if (Existing.Property.Get() == Property && Existing.Object.Get() == Object)
        {
            return;
        }
    }
    FReferencingProperty Entry;
    Entry.Property = Property;
    Entry.Object = Object;
    ReferencingProperties.Add(Entry);
}

int32 ULinkerPlaceholderExportObject::ReplaceReferences(UObject* RealObject)
{
    int32 Replaced = 0;
    // Each owning object is scanned once even when several of its properties were recorded, since
    // the scan covers its whole layout anyway.
    TArray<UObject*> Visited;
    for (const FReferencingProperty& Entry : ReferencingProperties)
    {
        UObject* Object = Entry.Object.Get();
        if (Object == nullptr || Visited.Contains(Object))
        {
            continue;
        }
        Visited.Add(Object);
        // The scan starts at the object's own class with depth 0; the recorded property serves
        // only to pick the object.
        Replaced += ReplaceInContainer(Object->GetClass(), Object, this, RealObject, 0);
    }
    ReferencingProperties.Empty();
    return Replaced;
}

// ---------------------------------------------------------------------------------------
// Recording

void RecordPlaceholderClassReference(UProperty* Property, UClass* Referenced)
{
    // The class check comes before the static_cast so that only real placeholder classes receive
    // the call.
    if (Property != nullptr && Referenced != nullptr && Referenced->IsA(ULinkerPlaceholderClass::StaticClass()))
    {
        static_cast<ULinkerPlaceholderClass*>(Referenced)->AddReferencingProperty(Property);
    }
}

void RecordPlaceholderExportReference(UProperty* Property, UObject* Value)
{
    if (Property != nullptr && Value != nullptr && Value->IsA(ULinkerPlaceholderExportObject::StaticClass()))
    {
        // The owner recorded is whatever GSerializedObject holds at call time, so this must run
        // while that object is current.
        static_cast<ULinkerPlaceholderExportObject*>(Value)->AddReferencingProperty(Property, GSerializedObject);
    }
}
