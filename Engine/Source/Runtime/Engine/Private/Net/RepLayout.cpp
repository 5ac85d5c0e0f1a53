// Building replication layouts and the two serializations that need no per-connection
// state: remote-function parameters and struct properties.
#include "Net/RepLayout.h"

#include "Logging/LogMacros.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/PropertyObject.h"
#include "UObject/PropertyString.h"
#include "UObject/ScriptStruct.h"

#include "RepLayoutPrivate.h"

VT_DEFINE_LOG_CATEGORY(LogRep)

namespace
{
// The property fields of Struct, those of its super structures first, each in field order.
void CollectFields(UStruct* Struct, TArray<UProperty*>& Out)
{
    // Chain is filled root-first by inserting each super structure at the front, so for B deriving
    // from A the fields of A come before those of B; this order fixes command and handle numbering
    // on both ends.
    TArray<UStruct*> Chain;
    for (UStruct* Current = Struct; Current != nullptr; Current = Current->GetSuperStruct())
    {
        Chain.Insert(Current, 0);
    }
    for (UStruct* Current : Chain)
    {
        for (UField* Field = Current->Children; Field != nullptr; Field = Field->Next)
        {
            // Only property fields are kept; other field kinds in the Children chain are skipped.
            if (UProperty* Property = Cast<UProperty>(Field))
            {
                Out.Add(Property);
            }
        }
    }
}

// Static arrays are refused because each parent then covers one element only, and the same kind
// with the same element size keeps the value within the other property's bytes.
bool IsRoleSwapCompatible(const UProperty* A, const UProperty* B)
{
    // A value is read through one property into the other one's storage.
    return A->IsSameKindAs(B) && A->ElementSize == B->ElementSize && A->ArrayDim == 1 && B->ArrayDim == 1;
}
} // namespace

// Appends one leaf command at an offset that is already absolute within the block the layout
// describes; Handle is this command's own handle. The type picks the comparison in
// PropertiesAreIdentical: listed struct names and scalar property classes get their own types, and
// anything else stays Generic, which compares through the property's Identical.
void FRepLayout::AddPropertyCmd(UProperty* Property, int32 Offset, uint16 Handle, int32 ParentIndex)
{
    FRepCmd& Cmd = Cmds[Cmds.Emplace()];
    Cmd.Property = Property;
    Cmd.Type = ERepCmdType::Generic;
    Cmd.Offset = Offset;
    Cmd.ElementSize = uint16(Property->ElementSize);
    Cmd.RelativeHandle = Handle;
    Cmd.ParentIndex = uint16(ParentIndex);

    if (UStructProperty* StructProperty = Cast<UStructProperty>(Property))
    {
        UScriptStruct* Struct = StructProperty->Struct;
        const FName StructName = Struct != nullptr ? Struct->GetFName() : FName();
        const FString StructText = StructName.ToString();
        struct FNamedType
        {
            const TCHAR* Name;
            ERepCmdType Type;
        };
        static const FNamedType ExactNames[] = {
            {TEXT("Vector"), ERepCmdType::Vector},
            {TEXT("Rotator"), ERepCmdType::Rotator},
            {TEXT("Plane"), ERepCmdType::Plane},
        };
        static const FNamedType CaselessNames[] = {
            {TEXT("Vector_NetQuantize100"), ERepCmdType::Vector100},
            {TEXT("Vector_NetQuantize10"), ERepCmdType::Vector10},
            {TEXT("Vector_NetQuantizeNormal"), ERepCmdType::VectorNormal},
            {TEXT("Vector_NetQuantize"), ERepCmdType::VectorQuantized},
            {TEXT("UniqueNetIdRepl"), ERepCmdType::UniqueNetId},
            {TEXT("RepMovement"), ERepCmdType::Movement},
        };
        // Exact names are compared as FName values and the second table as text ignoring case; the
        // first hit sets the type and returns.
        for (const FNamedType& Named : ExactNames)
        {
            if (StructName == FName(Named.Name))
            {
                Cmd.Type = Named.Type;
                return;
            }
        }
        for (const FNamedType& Named : CaselessNames)
        {
            if (StructText.Equals(FString(Named.Name), ESearchCase::IgnoreCase))
            {
                Cmd.Type = Named.Type;
                return;
            }
        }
        // A struct matching neither table keeps the Generic type set above.
        VT_LOG(LogRep, Verbose, TEXT("AddPropertyCmd: Falling back to default type for property [%s]"),
               *Property->GetFullName());
        return;
    }

    // The first matching class in this chain wins; a property matching none keeps Generic.
    if (Property->IsA(UBoolProperty::StaticClass()))
    {
        Cmd.Type = ERepCmdType::Bool;
    }
    else if (Property->IsA(UFloatProperty::StaticClass()))
    {
        Cmd.Type = ERepCmdType::Float;
    }
    else if (Property->IsA(UIntProperty::StaticClass()))
    {
        Cmd.Type = ERepCmdType::Int;
    }
    else if (Property->IsA(UByteProperty::StaticClass()))
    {
        Cmd.Type = ERepCmdType::Byte;
    }
    else if (Property->IsA(UObjectPropertyBase::StaticClass()))
    {
        Cmd.Type = ERepCmdType::Object;
    }
    else if (Property->IsA(UNameProperty::StaticClass()))
    {
        Cmd.Type = ERepCmdType::Name;
    }
    else if (Property->IsA(UUInt32Property::StaticClass()))
    {
        Cmd.Type = ERepCmdType::UInt32;
    }
    else if (Property->IsA(UUInt64Property::StaticClass()))
    {
        Cmd.Type = ERepCmdType::UInt64;
    }
    else if (Property->IsA(UStrProperty::StaticClass()))
    {
        Cmd.Type = ERepCmdType::String;
    }
}

// Emits the commands for Property at Offset plus its own Offset and returns the last handle used;
// Handle comes in as the last handle already taken. Example: a plain struct with fields X and Y
// entered with Handle 4 gives commands with handles 5 and 6 and returns 6. Plain structs and
// arrays recurse, while structs with native serialization and scalars become one command.
uint16 FRepLayout::AddPropertyCommands_r(UProperty* Property, int32 Offset, uint16 Handle, int32 ParentIndex)
{
    if (UArrayProperty* ArrayProperty = Cast<UArrayProperty>(Property))
    {
        // The array command takes one handle for itself. Its inner commands are numbered from 0 at
        // offset 0, relative to one element, because each element is later walked on its own
        // block.
        const int32 ArrayCmdIndex = Cmds.Num();
        FRepCmd& Cmd = Cmds[Cmds.Emplace()];
        Cmd.Type = ERepCmdType::DynamicArray;
        Cmd.Property = Property;
        Cmd.Offset = Offset + Property->Offset;
        Cmd.ElementSize = uint16(ArrayProperty->Inner != nullptr ? ArrayProperty->Inner->ElementSize : 0);
        Cmd.RelativeHandle = uint16(Handle + 1);
        Cmd.ParentIndex = uint16(ParentIndex);
        if (ArrayProperty->Inner != nullptr)
        {
            AddPropertyCommands_r(ArrayProperty->Inner, 0, 0, ParentIndex);
        }
        // A default-constructed command closes the array and EndCmd points one past it, so walkers
        // jump to EndCmd to skip the array and stop at EndCmd - 1 inside it.
        Cmds.Emplace();
        Cmds[ArrayCmdIndex].EndCmd = uint16(Cmds.Num());
        // Inner handles do not count in the outer numbering: the whole array uses a single outer
        // handle.
        return uint16(Handle + 1);
    }

    if (UStructProperty* StructProperty = Cast<UStructProperty>(Property))
    {
        UScriptStruct* Struct = StructProperty->Struct;
        // Structs with native delta serialization get no commands, so their parent ends with
        // CmdStart equal to CmdEnd.
        if (Struct != nullptr && Struct->HasAnyStructFlags(STRUCT_NetDeltaSerializeNative))
        {
            return Handle;
        }
        // A struct with native per-value serialization, or a null struct, falls through to one
        // command below; other structs are flattened into their fields.
        if (Struct != nullptr && !Struct->HasAnyStructFlags(STRUCT_NetSerializeNative))
        {
            TArray<UProperty*> Fields;
            CollectFields(Struct, Fields);
            TArray<UProperty*> Replicated;
            for (UProperty* Field : Fields)
            {
                // Fields flagged CPF_RepSkip take no command and no handle.
                if (!Field->HasAnyPropertyFlags(CPF_RepSkip))
                {
                    Replicated.Add(Field);
                }
            }
            // Insertion sort keeps fields that share an offset (packed booleans) in field
            // order, so both ends number them alike.
            for (int32 Index = 1; Index < Replicated.Num(); ++Index)
            {
                UProperty* Moving = Replicated[Index];
                int32 Slot = Index;
                while (Slot > 0 && Replicated[Slot - 1]->Offset > Moving->Offset)
                {
                    Replicated[Slot] = Replicated[Slot - 1];
                    --Slot;
                }
                Replicated[Slot] = Moving;
            }
            // Each element of a static array field gets its own commands at Element times
            // ElementSize; a field at offset 8 with ArrayDim 3 and ElementSize 4 puts its elements
            // at 8, 12 and 16 past the struct's start.
            for (UProperty* Field : Replicated)
            {
                for (int32 Element = 0; Element < Field->ArrayDim; ++Element)
                {
                    Handle = AddPropertyCommands_r(Field, Offset + Property->Offset + Element * Field->ElementSize,
                                                   Handle, ParentIndex);
                }
            }
            return Handle;
        }
    }

    AddPropertyCmd(Property, Offset + Property->Offset, uint16(Handle + 1), ParentIndex);
    return uint16(Handle + 1);
}

// A parent is one replicated element, either one entry of a static array or the whole single
// property. Its commands are the contiguous range CmdStart to CmdEnd that the recursion appends,
// and Handle carries on across parents, so handles increase with parent index.
void FRepLayout::AddParent(UProperty* Property, int32 ArrayIndex, uint16& Handle)
{
    const int32 ParentIndex = Parents.Num();
    FRepParent& Parent = Parents[Parents.Emplace()];
    Parent.Property = Property;
    Parent.ArrayIndex = ArrayIndex;
    Parent.CmdStart = uint16(Cmds.Num());
    // The element offset is passed in and AddPropertyCommands_r adds the property's own Offset, so
    // command offsets are relative to the start of the containing object or parameter block.
    Handle = AddPropertyCommands_r(Property, ArrayIndex * Property->ElementSize, Handle, ParentIndex);
    Parents[ParentIndex].CmdEnd = uint16(Cmds.Num());
}

void FRepLayout::RefuseOversizedLayout()
{
    // Command indices and handles are 16 bits; a larger type cannot be replicated.
    if (Cmds.Num() > 0xFFFF || Parents.Num() > 0xFFFF)
    {
        VT_LOG(LogRep, Error, TEXT("Replication layout of %s has %d commands: too many, nothing is replicated"),
               Owner != nullptr ? *Owner->GetFullName() : TEXT("None"), Cmds.Num());
        // The layout becomes a single empty command with no parents, so walks that stop at
        // Cmds.Num() - 1 visit nothing and the role and header indices read as absent. Example:
        // 70000 commands exceed 0xFFFF (65535) and end here.
        Parents.Empty();
        Cmds.Empty();
        Cmds.Emplace();
        UnconditionalLifetime.Empty();
        ConditionalLifetime.Empty();
        FirstNonCustomParent = RoleIndex = RemoteRoleIndex = -1;
    }
}

// Builds one parent per replication record, in record order, so a parent index equals its record
// index, which is what FLifetimeProperty::RepIndex refers to. It then pairs Role with RemoteRole,
// appends the closing command and sorts the parents into the unconditional and conditional lists
// from the default object's GetLifetimeReplicatedProps.
void FRepLayout::BuildFromClass(UClass* Class)
{
    RoleIndex = -1;
    RemoteRoleIndex = -1;
    FirstNonCustomParent = -1;
    Parents.Empty();
    Cmds.Empty();
    uint16 Handle = 0;

    const FName RoleName(TEXT("Role"));
    const FName RemoteRoleName(TEXT("RemoteRole"));
    for (const FRepRecord& Record : Class->ReplicationRecords)
    {
        UProperty* Property = Record.Property;
        const int32 ParentIndex = Parents.Num();
        AddParent(Property, Record.Index, Handle);
        FRepParent& Parent = Parents[ParentIndex];
        // Every parent starts as conditional; only those listed later with RepCond_None lose the
        // flag.
        Parent.Flags |= RepParent_Conditional;
        UStructProperty* StructProperty = Cast<UStructProperty>(Property);
        if (StructProperty != nullptr && StructProperty->Struct != nullptr &&
            StructProperty->Struct->HasAnyStructFlags(STRUCT_NetDeltaSerializeNative))
        {
            Parent.Flags |= RepParent_CustomDelta;
        }
        if (Property->HasAnyPropertyFlags(CPF_Config))
        {
            Parent.Flags |= RepParent_Config;
        }
        // The first single-element parent without custom delta supplies the field index that
        // ReplicateProperties writes ahead of each property stream.
        if (FirstNonCustomParent == -1 && Property->ArrayDim == 1 && (Parent.Flags & RepParent_CustomDelta) == 0)
        {
            FirstNonCustomParent = ParentIndex;
        }
        if (Property->GetFName() == RoleName)
        {
            RoleIndex = ParentIndex;
        }
        else if (Property->GetFName() == RemoteRoleName)
        {
            RemoteRoleIndex = ParentIndex;
        }
    }

    if (RoleIndex != -1 && RemoteRoleIndex != -1)
    {
        // Each of the two must own exactly one command, because ReadProperty redirects a value to
        // the other parent's first command only.
        if (IsRoleSwapCompatible(Parents[RoleIndex].Property, Parents[RemoteRoleIndex].Property) &&
            Parents[RoleIndex].CmdEnd - Parents[RoleIndex].CmdStart == 1 &&
            Parents[RemoteRoleIndex].CmdEnd - Parents[RemoteRoleIndex].CmdStart == 1)
        {
            Parents[RoleIndex].RoleSwapIndex = RemoteRoleIndex;
            Parents[RemoteRoleIndex].RoleSwapIndex = RoleIndex;
        }
        else
        {
            VT_LOG(LogRep, Warning, TEXT("%s: \"Role\" and \"RemoteRole\" differ in kind; they are not swapped"),
                   *Class->GetFullName());
        }
    }

    // Whole-object walks run from 0 to Cmds.Num() - 1, so this closing command is never visited.
    Cmds.Emplace();

    TArray<FLifetimeProperty> LifetimeProps;
    if (UObject* Default = Class->GetDefaultObject())
    {
        Default->GetLifetimeReplicatedProps(LifetimeProps);
    }

    if (LifetimeProps.Num() > 0)
    {
        UnconditionalLifetime.Empty();
        ConditionalLifetime.Empty();
        for (const FLifetimeProperty& Entry : LifetimeProps)
        {
            // RepIndex is a parent index; entries outside the parents are logged and dropped.
            const int32 ParentIndex = Entry.RepIndex;
            if (!Parents.IsValidIndex(ParentIndex))
            {
                VT_LOG(LogRep, Warning, TEXT("%s lists replicated element %d, which it does not have"),
                       *Class->GetFullName(), ParentIndex);
                continue;
            }
            FRepParent& Parent = Parents[ParentIndex];
            Parent.Condition = Entry.Condition;
            Parent.RepNotifyCondition = Entry.RepNotifyCondition;
            // Custom delta parents keep their condition but join neither list, so the property
            // comparisons never visit them.
            if (Parent.Flags & RepParent_CustomDelta)
            {
                continue;
            }
            Parent.Flags |= RepParent_Lifetime;

            // A parent listed twice keeps its first conditional entry.
            auto AddConditional = [this, ParentIndex](int32 Condition, int32 NotifyCondition) {
                for (const FRepLifetimeEntry& Existing : ConditionalLifetime)
                {
                    if (Existing.ParentIndex == ParentIndex)
                    {
                        return;
                    }
                }
                ConditionalLifetime.Add(FRepLifetimeEntry{uint16(ParentIndex), Condition, NotifyCondition});
            };

            // RemoteRole is always conditional with RepCond_Custom. ConditionPasses lets Custom
            // through, so whether it is compared rests on the tracker's Active flag in
            // RebuildActiveConditions.
            if (ParentIndex == RemoteRoleIndex)
            {
                AddConditional(RepCond_Custom, Entry.RepNotifyCondition);
            }
            else if (Entry.Condition != RepCond_None)
            {
                AddConditional(Entry.Condition, Entry.RepNotifyCondition);
            }
            else
            {
                // Unconditional parents are compared once per frame and shared between
                // connections, so they lose the conditional flag; ReplicateProperties uses that
                // flag to decide which changed lists it may empty.
                UnconditionalLifetime.AddUnique(uint16(ParentIndex));
                Parent.Flags &= ~uint32(RepParent_Conditional);
            }
        }
    }

    // Owner is set before the size check so its log line can name the class.
    Owner = Class;
    RefuseOversizedLayout();
}

// Builds parents for a function's parameters or a struct's fields with handles restarting at 0.
// With bSkipRepSkip the fields come from the whole super chain minus CPF_RepSkip ones; without it
// only the function's own fields are taken, up to the first one that is not a parameter or is the
// return value.
void FRepLayout::AddParentsOfFields(UStruct* Struct, bool bSkipRepSkip)
{
    uint16 Handle = 0;
    TArray<UProperty*> Fields;
    if (bSkipRepSkip)
    {
        CollectFields(Struct, Fields);
    }
    else
    {
        for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
        {
            if (UProperty* Property = Cast<UProperty>(Field))
            {
                Fields.Add(Property);
            }
        }
    }
    for (UProperty* Property : Fields)
    {
        if (bSkipRepSkip)
        {
            if (Property->HasAnyPropertyFlags(CPF_RepSkip))
            {
                continue;
            }
        }
        else if (!Property->HasAnyPropertyFlags(CPF_Parm) || Property->HasAnyPropertyFlags(CPF_ReturnParm))
        {
            // This is a break, not a continue: every field after the first non-parameter or the
            // return value is left out.
            break;
        }
        for (int32 Element = 0; Element < Property->ArrayDim; ++Element)
        {
            AddParent(Property, Element, Handle);
        }
    }
}

void FRepLayout::BuildFromFunction(UFunction* Function)
{
    Parents.Empty();
    Cmds.Empty();
    AddParentsOfFields(Function, false);
    Owner = Function;
    RefuseOversizedLayout();
}

void FRepLayout::BuildFromStruct(UScriptStruct* Struct)
{
    Parents.Empty();
    Cmds.Empty();
    AddParentsOfFields(Struct, true);
    Owner = Struct;
    RefuseOversizedLayout();
}

void FRepLayout::CollectCustomDeltaParents(TArray<int32>& OutParents) const
{
    OutParents.Empty();
    for (int32 Index = 0; Index < Parents.Num(); ++Index)
    {
        if (Parents[Index].Flags & RepParent_CustomDelta)
        {
            OutParents.AddUnique(Index);
        }
    }
}

// Sizes the tracker to one entry per parent and copies only the conditional flag; Changed lists
// and Active are left as they are.
void FRepLayout::InitChangeTracker(FRepChangeTracker& Tracker) const
{
    Tracker.Parents.SetNum(Parents.Num());
    for (int32 Index = 0; Index < Parents.Num(); ++Index)
    {
        Tracker.Parents[Index].Conditional = (Parents[Index].Flags & RepParent_Conditional) != 0 ? 1 : 0;
    }
}

// Compares the values of one command at A and B by its type. Floats use ==, so +0 and -0 compare
// equal and a NaN compares unequal to itself.
bool FRepLayout::PropertiesAreIdentical(const FRepCmd& Cmd, const void* A, const void* B) const
{
    auto Floats = [A, B](int32 Count) {
        const float* X = static_cast<const float*>(A);
        const float* Y = static_cast<const float*>(B);
        for (int32 Index = 0; Index < Count; ++Index)
        {
            if (!(X[Index] == Y[Index]))
            {
                return false;
            }
        }
        return true;
    };
    switch (Cmd.Type)
    {
    case ERepCmdType::Generic:
    case ERepCmdType::Bool:
    case ERepCmdType::UniqueNetId:
    case ERepCmdType::Movement:
        return Cmd.Property->Identical(A, B, 0);
    case ERepCmdType::Float:
        return Floats(1);
    case ERepCmdType::Int:
        return *static_cast<const int32*>(A) == *static_cast<const int32*>(B);
    case ERepCmdType::Byte:
        return *static_cast<const uint8*>(A) == *static_cast<const uint8*>(B);
    case ERepCmdType::Name:
    {
        const FName& X = *static_cast<const FName*>(A);
        const FName& Y = *static_cast<const FName*>(B);
        // Names are equal only when both the comparison index and the number match.
        return X.GetComparisonIndex() == Y.GetComparisonIndex() && X.GetNumber() == Y.GetNumber();
    }
    case ERepCmdType::Object:
    {
        const UObjectPropertyBase* Property = static_cast<const UObjectPropertyBase*>(Cmd.Property);
        // Objects compare by the pointer the property yields, not by their contents.
        return Property->GetObjectPropertyValue(A) == Property->GetObjectPropertyValue(B);
    }
    case ERepCmdType::UInt32:
        return *static_cast<const uint32*>(A) == *static_cast<const uint32*>(B);
    case ERepCmdType::Vector:
    case ERepCmdType::Rotator:
    case ERepCmdType::Vector100:
    case ERepCmdType::VectorNormal:
    case ERepCmdType::Vector10:
    case ERepCmdType::VectorQuantized:
        // Vectors and rotators compare as three floats and planes as four, whatever quantization
        // they are sent with.
        return Floats(3);
    case ERepCmdType::Plane:
        return Floats(4);
    case ERepCmdType::String:
        return static_cast<const FString*>(A)->Equals(*static_cast<const FString*>(B), ESearchCase::IgnoreCase);
    case ERepCmdType::UInt64:
        return *static_cast<const uint64*>(A) == *static_cast<const uint64*>(B);
    default:
        break;
    }
    // Any type not handled above, DynamicArray and the closing command included, is a fatal error;
    // callers walk arrays themselves.
    VT_FATAL_ERROR(TEXT("PropertiesAreIdentical: Unsupported type! %i (%s)"), int32(Cmd.Type),
                   Cmd.Property != nullptr ? *Cmd.Property->GetName() : TEXT("None"));
    return false;
}

// The count is checked against MAX_ARRAY_SIZE, then the byte total in 64 bits, so 65535 elements
// of 65535 bytes (about 4.3e9 bytes) cannot wrap an int32 product into a small number.
bool RepArrayWithinLimits(const FRepCmd& Cmd, int32 Count)
{
    if (Count > MAX_ARRAY_SIZE)
    {
        VT_LOG(LogRep, Warning, TEXT("SerializeProperties_DynamicArray_r: ArrayNum > MAX_ARRAY_SIZE (%s)"),
               *Cmd.Property->GetName());
        return false;
    }
    if (int64(Count) * Cmd.ElementSize > MAX_ARRAY_MEMORY)
    {
        VT_LOG(LogRep, Warning, TEXT("SerializeProperties_DynamicArray_r: ArrayNum * Cmd.ElementSize > MAX_ARRAY_MEMORY (%s)"),
               *Cmd.Property->GetName());
        return false;
    }
    return true;
}

// Elements from index Count to the end are removed, so the first Count elements keep their values.
void ResizeRepArray(const FRepCmd& Cmd, FScriptArray* Array, int32 Count)
{
    FScriptArrayHelper Helper(static_cast<const UArrayProperty*>(Cmd.Property), Array);
    const int32 Current = Helper.Num();
    if (Count > Current)
    {
        Helper.AppendElements(Count - Current);
    }
    else if (Count < Current)
    {
        Helper.RemoveElements(Count, Current - Count);
    }
}

// Serializes commands FirstCmd to EndCmd against Data in either direction, stopping once the
// archive fails. Arrays recurse and then jump to their EndCmd. bOutHasUnmapped is only ever set
// here, so callers clear it.
void FRepLayout::SerializeCommands_r(FArchive& Ar, UPackageMap* Map, int32 FirstCmd, int32 EndCmd, uint8* Data,
                                     bool& bOutHasUnmapped) const
{
    for (int32 CmdIndex = FirstCmd; CmdIndex < EndCmd && !Ar.HasError();)
    {
        const FRepCmd& Cmd = Cmds[CmdIndex];
        if (Cmd.Type == ERepCmdType::DynamicArray)
        {
            SerializeProperties_DynamicArray_r(Ar, Map, CmdIndex, reinterpret_cast<FScriptArray*>(Data + Cmd.Offset),
                                               bOutHasUnmapped);
            CmdIndex = Cmd.EndCmd;
            continue;
        }
        if (!Cmd.Property->NetSerializeValue(Ar, Map, Data + Cmd.Offset))
        {
            bOutHasUnmapped = true;
        }
        ++CmdIndex;
    }
}

// The count travels as 16 bits. On loading, the received count is checked against the limits
// before any resize, then the local array is resized to it.
void FRepLayout::SerializeProperties_DynamicArray_r(FArchive& Ar, UPackageMap* Map, int32 CmdIndex,
                                                    FScriptArray* Array, bool& bOutHasUnmapped) const
{
    const FRepCmd& Cmd = Cmds[CmdIndex];
    // The full count is checked on the sending side: cut to 16 bits first, an oversized
    // array could pass the test and send a count that does not match its elements.
    if (!Ar.IsLoading() && !RepArrayWithinLimits(Cmd, Array->Num()))
    {
        Ar.SetError();
        return;
    }
    // Example: an array of 70000 elements cut to 16 bits would announce 4464.
    uint16 Count = uint16(Array->Num());
    Ar << Count;
    if (Ar.HasError())
    {
        return;
    }
    if (!RepArrayWithinLimits(Cmd, Count))
    {
        Ar.SetError();
        return;
    }
    if (Ar.IsLoading() && Count != Array->Num())
    {
        ResizeRepArray(Cmd, Array, Count);
    }
    uint8* Elements = static_cast<uint8*>(Array->GetData());
    for (int32 Element = 0; Element < Count && !Ar.HasError(); ++Element)
    {
        // Each element is walked with the inner commands only, CmdIndex + 1 to EndCmd - 1, on its
        // own block at Element times ElementSize.
        SerializeCommands_r(Ar, Map, CmdIndex + 1, Cmd.EndCmd - 1, Elements + Element * Cmd.ElementSize,
                            bOutHasUnmapped);
    }
}

// Parameters go out in parent order with no handles, so the reader has to use the same layout.
void FRepLayout::WriteFunctionParameters(FPackageMapBitWriter& Writer, void* Parms) const
{
    bool bHasUnmapped = false;
    uint8* Block = static_cast<uint8*>(Parms);
    for (const FRepParent& Parent : Parents)
    {
        if (Writer.HasError())
        {
            break;
        }
        UProperty* Property = Parent.Property;
        // A non-bool parameter first gets one presence bit, 0 when Identical against a null
        // comparand holds, in which case nothing more is written; bool parameters carry no such
        // bit.
        if (!Property->IsA(UBoolProperty::StaticClass()))
        {
            const void* Value = Block + Property->Offset + Parent.ArrayIndex * Property->ElementSize;
            uint8 bSend = Property->Identical(Value, nullptr, 0) ? 0 : 1;
            Writer.SerializeBits(&bSend, 1);
            if (!bSend)
            {
                continue;
            }
        }
        // Command offsets already include the property offset, so the whole parameter block is
        // passed as the base.
        SerializeCommands_r(Writer, Writer.PackageMap, Parent.CmdStart, Parent.CmdEnd, Block, bHasUnmapped);
    }
}

void FRepLayout::ReadFunctionParameters(FPackageMapBitReader& Reader, void* Parms) const
{
    bool bHasUnmapped = false;
    uint8* Block = static_cast<uint8*>(Parms);
    for (const FRepParent& Parent : Parents)
    {
        UProperty* Property = Parent.Property;
        // Each parameter is constructed once, at its first element, before any reading and even
        // after the reader has failed, so the whole block is constructed whatever the outcome.
        if (Parent.ArrayIndex == 0 && !Property->HasAnyPropertyFlags(CPF_ZeroConstructor))
        {
            Property->InitializeValue(Block + Property->Offset);
        }
        if (Reader.HasError())
        {
            continue;
        }
        // bPresent starts at 1 so bool parameters, which the writer sends with no presence bit,
        // are always read.
        uint8 bPresent = 1;
        if (!Property->IsA(UBoolProperty::StaticClass()))
        {
            Reader.SerializeBits(&bPresent, 1);
        }
        if (bPresent && !Reader.HasError())
        {
            SerializeCommands_r(Reader, Reader.PackageMap, Parent.CmdStart, Parent.CmdEnd, Block, bHasUnmapped);
        }
    }
}

// Writes or reads every command of every parent with no presence bits or handles; bOutHasUnmapped
// is only set here.
void FRepLayout::SerializeStructProperties(FArchive& Ar, UPackageMap* Map, void* Data, bool& bOutHasUnmapped) const
{
    for (const FRepParent& Parent : Parents)
    {
        if (Ar.HasError())
        {
            break;
        }
        SerializeCommands_r(Ar, Map, Parent.CmdStart, Parent.CmdEnd, static_cast<uint8*>(Data), bOutHasUnmapped);
    }
}

// Adds one lifetime entry per replication record named PropertyName, so a static array of three
// elements adds three entries at their record indices; records already listed keep their earlier
// condition.
void AddLifetimeProperty(TArray<FLifetimeProperty>& OutLifetimeProps, UClass* Class, FName PropertyName,
                         int32 Condition, int32 RepNotifyCondition)
{
    for (int32 Index = 0; Index < Class->ReplicationRecords.Num(); ++Index)
    {
        if (Class->ReplicationRecords[Index].Property->GetFName() != PropertyName)
        {
            continue;
        }
        bool bListed = false;
        for (const FLifetimeProperty& Existing : OutLifetimeProps)
        {
            bListed |= Existing.RepIndex == Index;
        }
        if (!bListed)
        {
            OutLifetimeProps.Add(FLifetimeProperty(uint16(Index), Condition, RepNotifyCondition));
        }
    }
}
