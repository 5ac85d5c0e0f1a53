// UField, UStruct and UClass: members, layout, bytecode serialization, binding, default
// objects, functions and natives by name, interfaces and the reference token stream.
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Linker.h"
#include "UObject/LinkerPlaceholders.h"
#include "UObject/ScriptStruct.h"
#include "UObject/Stack.h"

#include "Containers/String.h"
#include "HAL/Memory.h"
#include "Logging/LogMacros.h"
#include "Misc/FatalError.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectArray.h"

#include <bit>
#include <cstring>

// ---------------------------------------------------------------------------------------
// UField

UField::UField(EStaticConstructor, EObjectFlags InFlags)
    : UObject(InFlags)
{
}

UField::UField(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

namespace
{
VT_DEFINE_LOG_CATEGORY_STATIC(LogFieldLoad, Log, VeryVerbose);

// Why a member link read from an archive cannot stand, or null when it can: the link must
// name a field of Owner, and following Next from it must not come back to From (the field
// whose Next is being read). Links are only accepted through this check, so the lists it
// walks hold no loop.
const TCHAR* RefuseMemberLink(UObject* Link, const UObject* Owner, const UField* From)
{
    const UField* Field = Cast<UField>(Link);
    if (Field == nullptr)
    {
        return TEXT("not a field");
    }
    if (Field->GetOuter() != Owner)
    {
        return TEXT("a field of another owner");
    }
    // The walk follows Next to the end of the list from the candidate; it ends because only
    // checked links are ever accepted. With From null, as for a Children link, no loop can be
    // found, and only the type and owner checks apply.
    for (const UField* Walk = Field; Walk != nullptr; Walk = Walk->Next)
    {
        if (Walk == From)
        {
            return TEXT("a loop in the member list");
        }
    }
    return nullptr;
}

// Why a super structure read from an archive for Struct cannot stand, or null when it can.
// A class keeps the super it was created and bound with; another structure takes a
// structure of its own kind that does not already extend it.
const TCHAR* RefuseSuperLink(const UStruct* Struct, UObject* Link)
{
    // The caller checks only a super that differs from the current one, so a class that already
    // has a super refuses any other one, and a class without a super goes through the checks
    // below.
    if (Struct->IsA(UClass::StaticClass()) && Struct->GetSuperStruct() != nullptr)
    {
        return TEXT("not the super class the class was created with");
    }
    if (Link == nullptr)
    {
        return nullptr;
    }
    const UStruct* Super = Cast<UStruct>(Link);
    if (Super == nullptr)
    {
        return TEXT("not a structure");
    }
    // Both sides must agree on being a class, a script structure and a function; for example, a
    // function cannot take a class as its super.
    for (UClass* Kind : {UClass::StaticClass(), UScriptStruct::StaticClass(), UFunction::StaticClass()})
    {
        if (Struct->IsA(Kind) != Super->IsA(Kind))
        {
            return TEXT("a structure of another kind");
        }
    }
    // Refusing a structure that already derives from this one keeps the super chain free of
    // cycles.
    if (Super->IsChildOf(Struct))
    {
        return TEXT("a structure that extends this one");
    }
    return nullptr;
}

// Links read from a package file are untrusted; other archives carry links this process made.
bool IsLoadingFromPackage(FArchive& Ar)
{
    return Ar.IsLoading() && Ar.IsPersistent() && Ar.GetPackageLinker() != nullptr;
}

void LogRefusedLink(FArchive& Ar, const UObject* Object, const TCHAR* LinkName, const UObject* Link, const TCHAR* Reason)
{
    VT_LOG(LogFieldLoad, Error, TEXT("%s: %s of %s names %s, %s; refused"), *Ar.GetDebugName(), LinkName,
           *Object->GetFullName(), Link != nullptr ? *Link->GetFullName() : TEXT("nothing"), Reason);
    // Failing the archive makes callers that check HasError stop; UStruct::Serialize then drops
    // its members.
    Ar.SetError();
}
} // namespace

void UField::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // Next is read into a local, so a refused link never reaches the field. A refused link becomes
    // null and ends the member list at this field.
    UObject* NextObject = Next;
    Ar << NextObject;
    if (NextObject != nullptr && IsLoadingFromPackage(Ar))
    {
        if (const TCHAR* Reason = RefuseMemberLink(NextObject, GetOuter(), this))
        {
            LogRefusedLink(Ar, this, TEXT("Next"), NextObject, Reason);
            NextObject = nullptr;
        }
    }
    Next = static_cast<UField*>(NextObject);
}

void UField::PostLoad()
{
    UObject::PostLoad();
    // Binding follows post-load; for a class, Bind fills in its constructor and reference reporter
    // from its supers.
    Bind();
}

void UField::AddCppProperty(UProperty* Property)
{
    // Only structures take properties, so a plain field receiving one is fatal.
    VT_FATAL_ERROR(TEXT("UField::AddCppProperty"));
}

void UField::Bind()
{
}

UStruct* UField::GetOwnerStruct() const
{
    // The walk starts at the field itself, so a structure is its own owner structure;
    // GetOwnerClass below does the same for classes.
    for (const UObject* Object = this; Object; Object = Object->GetOuter())
    {
        if (const UStruct* Struct = Cast<UStruct>(Object))
        {
            return const_cast<UStruct*>(Struct);
        }
    }
    return nullptr;
}

UClass* UField::GetOwnerClass() const
{
    for (const UObject* Object = this; Object; Object = Object->GetOuter())
    {
        if (const UClass* Class = Cast<UClass>(Object))
        {
            return const_cast<UClass*>(Class);
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// UStruct

UStruct::UStruct(EStaticConstructor, int32 InSize, int32 InAlignment, EObjectFlags InFlags)
    : UField(EC_StaticConstructor, InFlags)
    , InstanceSize(InSize)
    , InstanceAlignment(InAlignment > 0 ? InAlignment : 1)
{
}

UStruct::UStruct(const FObjectInitializer& ObjectInitializer, UStruct* InSuperStruct, int32 InSize, int32 InAlignment)
    : UField(ObjectInitializer)
    , SuperStruct(InSuperStruct)
{
    // A size or alignment of 0 means the super's value is inherited. For example, a size of 0
    // under a 48-byte super gives 48; with no super, alignment falls back to 1.
    InstanceSize = InSize != 0 ? InSize : (InSuperStruct ? InSuperStruct->InstanceSize : 0);
    InstanceAlignment = InAlignment != 0 ? InAlignment : (InSuperStruct ? InSuperStruct->InstanceAlignment : 1);
    if (InstanceAlignment <= 0)
    {
        InstanceAlignment = 1;
    }
}

UStruct::~UStruct()
{
}

void UStruct::RegisterDependencies()
{
    // Registers the dependencies of the whole super chain, deepest first.
    if (SuperStruct)
    {
        SuperStruct->RegisterDependencies();
    }
}

void UStruct::AddCppProperty(UProperty* Property)
{
    // Properties are pushed onto the front of Children, so the list holds them in reverse order of
    // adding.
    UField* Field = Property;
    Field->Next = Children;
    Children = Field;
}

// Lays out the structure and rebuilds its property, reference, destructor and post-construct
// chains. Relinking recomputes the instance size and alignment; otherwise only each property's
// value layout is refreshed, and the size stays as it was.
void UStruct::Link(FArchive& Ar, bool bRelinkExistingProperties)
{
    if (bRelinkExistingProperties)
    {
        UStruct* Inherit = GetLayoutBase();
        if (Inherit)
        {
            // The archive is asked to preload the base and every member before the layout reads
            // them.
            Ar.PreloadObject(Inherit);
        }
        for (UField* Field = Children; Field; Field = Field->Next)
        {
            Ar.PreloadObject(Field);
        }

        // Lay out the own properties after the inherited part; a property whose link step
        // renames it or changes its transient flag starts the layout again.
        bool bLayoutChanged;
        do
        {
            bLayoutChanged = false;
            // Each pass starts again from the base's size and alignment; InstanceSize then takes
            // the value each property's Link returns.
            InstanceSize = Inherit ? Inherit->InstanceSize : 0;
            InstanceAlignment = Inherit ? Inherit->InstanceAlignment : 1;
            // The walk stops at the first field with another outer, so inherited fields reached
            // through Next are not laid out again.
            for (UField* Field = Children; Field && Field->GetOuter() == this; Field = Field->Next)
            {
                UProperty* Property = Cast<UProperty>(Field);
                if (Property == nullptr)
                {
                    continue;
                }
                const bool bWasTransient = Property->HasAnyFlags(RF_Transient);
                const FName OldName = Property->GetFName();
                InstanceSize = Property->Link(Ar);
                if (bWasTransient != Property->HasAnyFlags(RF_Transient) || OldName != Property->GetFName())
                {
                    bLayoutChanged = true;
                    break;
                }
                // The alignment becomes the largest of the base's and of each own property's.
                const int32 Alignment = Property->GetValueAlignment();
                if (Alignment > InstanceAlignment)
                {
                    InstanceAlignment = Alignment;
                }
            }
        } while (bLayoutChanged);
    }
    else
    {
        for (UField* Field = Children; Field && Field->GetOuter() == this; Field = Field->Next)
        {
            if (UProperty* Property = Cast<UProperty>(Field))
            {
                Property->LinkValueLayout(Ar);
            }
        }
    }

    // The chains hold this structure's own properties followed by those of its supers, so a
    // derived structure's chains end in its super's chains.
    UProperty** PropertyTail = &PropertyChain;
    UProperty** ReferenceTail = &ReferenceChain;
    UProperty** DestructorTail = &DestructorChain;
    UProperty** PostConstructTail = &PostConstructChain;
    for (UStruct* Struct = this; Struct; Struct = Struct->GetLayoutBase())
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property == nullptr)
            {
                continue;
            }
            // Reference chain: properties that hold strong or weak object references, walked by
            // reference collectors.
            if (Property->ContainsObjectReference() || Property->ContainsWeakObjectReference())
            {
                *ReferenceTail = Property;
                ReferenceTail = &Property->NextInReferenceChain;
            }
            const UClass* OwnerClass = Property->GetOwnerClass();
            const bool bOwnedByNative = OwnerClass && OwnerClass->HasAnyClassFlags(CLASS_Native | CLASS_Intrinsic);
            // Destructor chain: properties that are neither plain old data nor marked with no
            // destructor, except those owned by native or intrinsic classes.
            if (!Property->HasAnyPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor) && !bOwnedByNative)
            {
                *DestructorTail = Property;
                DestructorTail = &Property->NextInDestructorChain;
            }
            // Post-construct chain: config properties of classes without per-object config, plus
            // every localized property.
            if ((Property->HasAnyPropertyFlags(CPF_Config) && OwnerClass &&
                 !OwnerClass->HasAnyClassFlags(CLASS_PerObjectConfig)) ||
                Property->HasAnyPropertyFlags(CPF_Localized))
            {
                *PostConstructTail = Property;
                PostConstructTail = &Property->NextInPostConstructChain;
            }
            *PropertyTail = Property;
            PropertyTail = &Property->NextInPropertyChain;
        }
    }
    *PropertyTail = nullptr;
    *ReferenceTail = nullptr;
    *DestructorTail = nullptr;
    *PostConstructTail = nullptr;
}

void UStruct::SerializeInstanceUntagged(FArchive& Ar, void* Data, int32 MaxReadSize)
{
    (void)MaxReadSize;
    // Reference collectors visit only the reference chain, and each property is set as the
    // archive's current property so that a collector can tell which property a reference came
    // through.
    if (Ar.IsObjectReferenceCollector())
    {
        for (UProperty* Property = ReferenceChain; Property; Property = Property->NextInReferenceChain)
        {
            if (!Property->TakesPartInSerialization(Ar))
            {
                continue;
            }
            auto* SavedProperty = Ar.GetCurrentProperty();
            Ar.SetCurrentProperty(Property);
            // Every element of a fixed array (ArrayDim) is visited.
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
            {
                Property->SerializeItem(Ar, Property->ContainerPtrToValuePtr<void>(Data, Index), 0, nullptr);
            }
            Ar.SetCurrentProperty(SavedProperty);
        }
        return;
    }
    // Other archives go through every property in chain order, own properties first and then
    // inherited ones.
    for (UProperty* Property = PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        Property->SerializeUntagged(Ar, Data);
    }
}

void UStruct::InitInstances(void* Dest, int32 Count)
{
    (void)Count;
    FMemory::Memzero(Dest, SIZE_T(GetStructureSize()));
    uint8* Base = static_cast<uint8*>(Dest);
    for (UProperty* Property = PropertyChain; Property && Property->Offset + Property->GetSize() > 0;
         Property = Property->NextInPropertyChain)
    {
        // Zero-constructible properties are zeroed again; all others get the initial value of
        // their kind.
        if (Property->HasAnyPropertyFlags(CPF_ZeroConstructor))
        {
            FMemory::Memzero(Base + Property->Offset, SIZE_T(Property->GetSize()));
        }
        else
        {
            Property->InitValueOfKind(Base + Property->Offset);
        }
    }
}

void UStruct::DestroyInstances(void* Dest, int32 Count)
{
    const int32 Stride = GetStructureSize();
    uint8* Base = static_cast<uint8*>(Dest);
    for (UProperty* Property = DestructorChain; Property && Property->Offset + Property->GetSize() > 0;
         Property = Property->NextInDestructorChain)
    {
        if (Property->HasAnyPropertyFlags(CPF_NoDestructor))
        {
            continue;
        }
        // Instances lie Stride bytes apart. For example, with a stride of 32 and a property at
        // offset 8, instance 2's value is at byte 72.
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Property->DestroyValueOfKind(Base + SIZE_T(Index) * SIZE_T(Stride) + Property->Offset);
        }
    }
}

UProperty* UStruct::LookUpProperty(FName Name) const
{
    // The search runs in chain order, so an own property shadows an inherited property with the
    // same name.
    for (UProperty* Property = PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        if (Property->GetFName() == Name)
        {
            return Property;
        }
    }
    return nullptr;
}

void UStruct::ReplaceSuperStruct(UStruct* NewSuperStruct)
{
    SuperStruct = NewSuperStruct;
}

void UStruct::StaticLink(bool bRelinkExistingProperties)
{
    FArchive DummyArchive;
    Link(DummyArchive, bRelinkExistingProperties);
}

void LinkStructure(UStruct* Struct, bool bRelinkExistingProperties)
{
    Struct->StaticLink(bRelinkExistingProperties);
}

void UStruct::ResetBytecode(int32 MemoryBytecodeSize)
{
    // A size of 0 or less reserves nothing.
    Script.Empty(MemoryBytecodeSize > 0 ? MemoryBytecodeSize : 0);
    ScriptObjectReferences.Empty();
}

void UStruct::FinishDestroy()
{
    Script.Empty();
    UField::FinishDestroy();
}

UFunction* UStruct::FindFunctionByName(FName Name) const
{
    // Own fields are searched before those of the base. The class check uses cast flags, so the
    // reinterpret_cast is applied only to function fields; FindEnumByName below works the same way
    // for enums.
    for (const UStruct* Struct = this; Struct; Struct = Struct->GetLayoutBase())
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            if (Field->GetFName() == Name && Field->GetClass() &&
                Field->GetClass()->HasAnyCastFlag(CASTCLASS_UFunction))
            {
                return reinterpret_cast<UFunction*>(Field);
            }
        }
    }
    return nullptr;
}

UEnum* UStruct::FindEnumByName(FName Name) const
{
    for (const UStruct* Struct = this; Struct; Struct = Struct->GetLayoutBase())
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            if (Field->GetFName() == Name && Field->GetClass() &&
                Field->GetClass()->HasAnyCastFlag(CASTCLASS_UEnum))
            {
                return reinterpret_cast<UEnum*>(Field);
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Structure serialization and bytecode

namespace
{
constexpr int32 PackageVersionMinBytecode = 400;
constexpr int32 PackageVersionArrayPropertyOperand = 303;

// Unlike IsLoadingFromPackage, this holds for saving as well.
bool IsFromLinker(FArchive& Ar)
{
    return Ar.IsPersistent() && Ar.GetPackageLinker() != nullptr;
}

// Collects every non-null object it is shown, once each.
class FBytecodeReferenceCollector : public FArchive
{
public:
    // Marked as saving, so SerializeBytecodeExpr hands it the in-memory values and writes nothing
    // back into the script.
    explicit FBytecodeReferenceCollector(TArray<UObject*>& InReferences)
        : References(InReferences)
    {
        SetIsSaving(true);
    }

    // Raw bytes are discarded; only object references are collected.
    virtual void Serialize(void* Data, int64 Num) override {}

    virtual FArchive& SerializeObject(UObject*& Value) override
    {
        if (Value)
        {
            References.AddUnique(Value);
        }
        return *this;
    }

    virtual FArchive& SerializeName(FName& Value) override { return *this; }

private:
    TArray<UObject*>& References;
};

struct FStoredNameWords
{
    int32 ComparisonIndex;
    int32 Number;
};
// SerializeNameSlot bit-casts the stored words into an FName, which needs this exact size.
static_assert(sizeof(FName) == sizeof(FStoredNameWords), "a name is two words");

VT_DEFINE_LOG_CATEGORY_STATIC(LogBytecodeLoad, Log, VeryVerbose);

// Deepest expression nesting accepted while bytecode is read.
constexpr int32 MaxLoadedExpressionDepth = 1024;
// Largest in-memory bytecode accepted from an archive.
constexpr int32 MaxLoadedBytecodeSize = 64 * 1024 * 1024;
// No operand's in-memory form is more than this many times its stored form.
constexpr int64 MaxBytecodeGrowth = 8;

// The bounds of the bytecode being read by LoadBytecode on this thread: reads stay before
// ScriptEnd; Failed ends the walk.
struct FBytecodeReadBounds
{
    // Only set inside FScopedBytecodeReadBounds; outside it, CanReadStored makes no bound checks.
    bool bActive = false;
    bool bFailed = false;
    // The archive position just past the stored bytecode.
    int64 ScriptEnd = 0;
    // The current expression nesting, counted by SerializeBytecodeExpr.
    int32 Depth = 0;
};
// Per thread, so concurrent loads each keep their own bounds.
thread_local FBytecodeReadBounds GBytecodeReadBounds;

// Installs read bounds for one bytecode walk and restores the previous ones after it.
class FScopedBytecodeReadBounds
{
public:
    // Saving and restoring the previous bounds lets a bytecode load nest inside another on the
    // same thread.
    explicit FScopedBytecodeReadBounds(int64 ScriptEnd) : Saved(GBytecodeReadBounds)
    {
        GBytecodeReadBounds = FBytecodeReadBounds();
        GBytecodeReadBounds.bActive = true;
        GBytecodeReadBounds.ScriptEnd = ScriptEnd;
    }
    ~FScopedBytecodeReadBounds() { GBytecodeReadBounds = Saved; }

private:
    FBytecodeReadBounds Saved;
};

// Reads of damaged bytecode stop here: the walk fails and the archive takes the error.
void FailBytecodeRead(FArchive& Ar)
{
    GBytecodeReadBounds.bFailed = true;
    Ar.SetError();
}

bool BytecodeReadFailed(FArchive& Ar)
{
    // Only loading sees failures; the walks of other archives never stop here.
    return Ar.IsLoading() && (Ar.HasError() || GBytecodeReadBounds.bFailed);
}

// False (and the walk fails) when a read of Size stored bytes would leave the bytecode.
bool CanReadStored(FArchive& Ar, int64 Size)
{
    if (!Ar.IsLoading() || !GBytecodeReadBounds.bActive)
    {
        return true;
    }
    // For example, at position 100 with ScriptEnd 102, a 4-byte read fails.
    if (Ar.GetPosition() + Size > GBytecodeReadBounds.ScriptEnd)
    {
        FailBytecodeRead(Ar);
        return false;
    }
    return true;
}
} // namespace

void FBytecodeLoadState::SerializeHeader(FArchive& Ar)
{
    Ar << MemoryBytecodeSize;
    Ar << StoredBytecodeSize;
    // The stored bytes follow the two sizes, so their offset is the current position, or -1 when
    // nothing is stored.
    StoredBytecodeOffset = StoredBytecodeSize > 0 ? int32(Ar.GetPosition()) : -1;
}

// Reads the stored bytecode into Dest's script; SerializeHeader must have run first. It returns
// true only when the script was read, fills the stored bytes exactly, passes VerifyScriptBytecode
// and has had its references collected. A refusal through Refuse empties the script and leaves the
// archive at the end of the stored bytes, so that reading goes on with what follows.
bool FBytecodeLoadState::LoadBytecode(UStruct* Dest, FArchive& Ar, bool bAllowDeferral)
{
    if (Ar.IsLoading() && (StoredBytecodeSize < 0 || MemoryBytecodeSize < 0))
    {
        VT_LOG(LogBytecodeLoad, Error, TEXT("Bytecode of %s refused (negative size): memory size %d, stored size %d in %s"),
               *Dest->GetName(), MemoryBytecodeSize, StoredBytecodeSize, *Ar.GetDebugName());
        Dest->ResetBytecode(0);
        return false;
    }
    // Nothing to read when the archive is not loading or when no bytes were stored.
    if (!Ar.IsLoading() || StoredBytecodeSize <= 0 || StoredBytecodeOffset == -1)
    {
        return false;
    }
    const bool bFromLinker = IsFromLinker(Ar);
    // For example, offset 200 and a stored size of 50 give ScriptEnd 250.
    const int64 ScriptEnd = int64(StoredBytecodeOffset) + StoredBytecodeSize;
    const int64 TotalSize = Ar.GetTotalSize();

    // Refuses the stored bytecode: empty script, archive after the stored bytes.
    auto Refuse = [&](const TCHAR* Reason) {
        VT_LOG(LogBytecodeLoad, Error,
               TEXT("Bytecode of %s refused (%s): memory size %d, stored size %d at offset %d in %s"),
               *Dest->GetName(), Reason, MemoryBytecodeSize, StoredBytecodeSize, StoredBytecodeOffset,
               *Ar.GetDebugName());
        Dest->ResetBytecode(0);
        // The position is clamped to the archive size when the stored bytes would run past it.
        Ar.Seek(TotalSize >= 0 && ScriptEnd > TotalSize ? TotalSize : ScriptEnd);
        return false;
    };

    if (StoredBytecodeOffset < 0 || (TotalSize >= 0 && ScriptEnd > TotalSize))
    {
        return Refuse(TEXT("the stored bytes lie beyond the archive"));
    }
    // For example, 50 stored bytes allow at most 400 bytes in memory.
    if (MemoryBytecodeSize < 0 || MemoryBytecodeSize > MaxLoadedBytecodeSize ||
        int64(MemoryBytecodeSize) > int64(StoredBytecodeSize) * MaxBytecodeGrowth)
    {
        return Refuse(TEXT("the size in memory does not fit the stored size"));
    }

    // Packages older than PackageVersionMinBytecode, or with a negative licensee version, skip
    // their bytecode without a log.
    if (bFromLinker && (Ar.GetPackageFileVersion() < PackageVersionMinBytecode || Ar.GetLicenseeVersion() < 0))
    {
        Dest->ResetBytecode(0);
        Ar.Seek(ScriptEnd);
        return false;
    }

    // Read again once the linker stops deferring: the classes the bytecode names may be
    // placeholders until then.
    if (bAllowDeferral && bFromLinker && ArchiveDefersDependencies(Ar))
    {
        // The queued state keeps the sizes and the offset, so the same stored bytes can be read
        // again later.
        QueueDeferredBytecodeLoad(GetLinkerOfArchive(Ar), Dest, *this);
        Ar.Seek(ScriptEnd);
        return false;
    }

    Ar.Seek(StoredBytecodeOffset);
    // The script is sized to the in-memory size first, and SerializeBytecodeExpr writes into it in
    // place.
    Dest->Script.SetNum(MemoryBytecodeSize);
    {
        FScopedBytecodeReadBounds Bounds(ScriptEnd);
        int32 iCode = 0;
        // Each call reads one top-level expression and advances iCode by its in-memory size.
        while (iCode < MemoryBytecodeSize && !BytecodeReadFailed(Ar))
        {
            Dest->SerializeBytecodeExpr(iCode, Ar);
        }
        if (GBytecodeReadBounds.bFailed)
        {
            // The damage is confined to the stored bytecode: the rest of the archive is fine.
            Ar.ClearError();
            return Refuse(TEXT("an expression runs outside the bytecode"));
        }
    }
    // An error that did not come from the bounds checks stays on the archive, and the position is
    // not moved.
    if (Ar.HasError())
    {
        Dest->ResetBytecode(0);
        VT_LOG(LogBytecodeLoad, Error, TEXT("Reading the bytecode of %s failed in %s"), *Dest->GetName(),
               *Ar.GetDebugName());
        return false;
    }
    // The expressions must end exactly at ScriptEnd, so the two stored sizes agree.
    if (Ar.GetPosition() != ScriptEnd)
    {
        return Refuse(TEXT("the expressions do not fill the stored bytes"));
    }

    // Bytecode from a package is untrusted: a script whose jumps leave it is refused.
    if (!VerifyScriptBytecode(Dest))
    {
        return Refuse(TEXT("a jump leaves the script"));
    }

    // The verified script is walked once more with a collector to record each object it
    // references, except for permanent structures.
    if (!GObjectTable.IsPermanent(Dest))
    {
        Dest->ScriptObjectReferences.Empty();
        FBytecodeReferenceCollector Collector(Dest->ScriptObjectReferences);
        int32 iWalk = 0;
        while (iWalk < Dest->Script.Num())
        {
            Dest->SerializeBytecodeExpr(iWalk, Collector);
        }
    }
    return true;
}

// Handles the field part, the super link, the member list and then the bytecode. Loading reads the
// bytecode header, hands it to LoadBytecode and links structures that are not classes. Saving
// writes the two sizes around the expressions, and other archives only walk the expressions.
void UStruct::Serialize(FArchive& Ar)
{
    UField::Serialize(Ar);

    UObject* SuperObject = SuperStruct;
    Ar << SuperObject;
    // The check runs only when the link changed and comes from a package; a refused super keeps
    // the existing one.
    if (SuperObject != SuperStruct && IsLoadingFromPackage(Ar))
    {
        if (const TCHAR* Reason = RefuseSuperLink(this, SuperObject))
        {
            LogRefusedLink(Ar, this, TEXT("SuperStruct"), SuperObject, Reason);
            SuperObject = SuperStruct;
        }
    }
    SuperStruct = static_cast<UStruct*>(SuperObject);
    UObject* ChildrenObject = Children;
    Ar << ChildrenObject;
    // A refused first member leaves the structure with no members of its own.
    if (ChildrenObject != nullptr && IsLoadingFromPackage(Ar))
    {
        if (const TCHAR* Reason = RefuseMemberLink(ChildrenObject, this, nullptr))
        {
            LogRefusedLink(Ar, this, TEXT("Children"), ChildrenObject, Reason);
            ChildrenObject = nullptr;
        }
    }
    Children = static_cast<UField*>(ChildrenObject);

    if (Ar.IsLoading())
    {
        FBytecodeLoadState LoadState;
        LoadState.SerializeHeader(Ar);
        // The sizes come from the archive: reserve only what the stored bytes can fill.
        const bool bPlausible = LoadState.MemoryBytecodeSize > 0 &&
                                LoadState.MemoryBytecodeSize <= MaxLoadedBytecodeSize &&
                                int64(LoadState.MemoryBytecodeSize) <=
                                    int64(LoadState.StoredBytecodeSize) * MaxBytecodeGrowth;
        // An implausible size reserves nothing; LoadBytecode then refuses or reads the stored
        // bytes.
        ResetBytecode(bPlausible ? LoadState.MemoryBytecodeSize : 0);
        // Deferral is allowed here.
        LoadState.LoadBytecode(this, Ar, true);

        // A structure whose data failed to read keeps no members of its own: they may be
        // half read, and linking would preload and lay them out.
        if (Ar.HasError())
        {
            Children = nullptr;
        }
        // Classes link once their own part has been read.
        if (!(GetClass() && GetClass()->HasAnyCastFlag(CASTCLASS_UClass)))
        {
            Link(Ar, true);
        }
        return;
    }

    // Saving writes the in-memory size and then a placeholder for the stored size, which is
    // patched once the expressions are written and their stored length is known.
    int32 MemoryBytecodeSize = Script.Num();
    int64 SizePosition = 0;
    if (Ar.IsSaving())
    {
        Ar << MemoryBytecodeSize;
        SizePosition = Ar.GetPosition();
        int32 Placeholder = 0;
        Ar << Placeholder;
    }

    int32 iCode = 0;
    const int64 BytecodeStart = Ar.GetPosition();
    while (iCode < MemoryBytecodeSize)
    {
        SerializeBytecodeExpr(iCode, Ar);
    }
    // A walk that overshoots the in-memory size means the script in memory is broken.
    if (iCode != MemoryBytecodeSize)
    {
        VT_FATAL_ERROR(TEXT("Script serialization mismatch: Got %i, expected %i"), iCode, MemoryBytecodeSize);
    }

    if (Ar.IsSaving())
    {
        const int64 EndPosition = Ar.GetPosition();
        // For example, expressions from position 300 to 340 give a stored size of 40, written back
        // at SizePosition.
        int32 StoredSize = int32(EndPosition - BytecodeStart);
        Ar.Seek(SizePosition);
        Ar << StoredSize;
        Ar.Seek(EndPosition);
    }
}

// Walks one expression at iCode in the in-memory script, passes its token and operands through Ar,
// and returns the token, or 0 when the walk failed. Loading fills the script from the stored
// bytes, saving writes the script out, and other archives see the operands. iCode moves by
// in-memory sizes: an object slot takes 8 bytes and a name slot 12, whatever the archive stores
// for them.
uint8 UStruct::SerializeBytecodeExpr(int32& iCode, FArchive& Ar)
{
    // The bytecode is read as raw bytes; operands are unaligned, so they are copied through
    // locals.
    auto Bytes = [this](int32 Offset) { return Script.GetData() + Offset; };
    // An operand that runs past the end of the bytecode: read from an archive it is damaged
    // data and ends the walk with the archive's error; otherwise the script in memory is
    // broken, which is fatal. Nothing is read or written out of bounds.
    auto Need = [&](int32 Size) {
        if (BytecodeReadFailed(Ar))
        {
            return false;
        }
        // iCode + Size must stay inside the script. For example, a 10-byte script has no room for
        // an int32 at iCode 8.
        if (iCode < 0 || int64(iCode) + Size > Script.Num())
        {
            if (Ar.IsLoading())
            {
                FailBytecodeRead(Ar);
                return false;
            }
            VT_FATAL_ERROR(TEXT("Script serialization mismatch: Got %i, expected %i"), iCode + Size, Script.Num());
        }
        return true;
    };
    // Reads of an object or name reference: at least four stored bytes before, and still
    // inside the bytecode after.
    auto EndsInside = [&]() {
        if (Ar.IsLoading() && GBytecodeReadBounds.bActive && Ar.GetPosition() > GBytecodeReadBounds.ScriptEnd)
        {
            FailBytecodeRead(Ar);
            return false;
        }
        return !BytecodeReadFailed(Ar);
    };

    auto SerializeByte = [&]() {
        // Needs room both in memory (Need) and in the stored bytes (CanReadStored).
        if (!Need(1) || !CanReadStored(Ar, 1))
        {
            return;
        }
        Ar << *Bytes(iCode);
        iCode += 1;
    };
    auto SerializeScalar = [&](auto Zero) {
        decltype(Zero) Value;
        if (!Need(int32(sizeof(Value))) || !CanReadStored(Ar, sizeof(Value)))
        {
            return;
        }
        // The value is copied in, serialized and copied back: loading overwrites the bytes, while
        // saving writes them out unchanged.
        std::memcpy(&Value, Bytes(iCode), sizeof(Value));
        Ar << Value;
        std::memcpy(Bytes(iCode), &Value, sizeof(Value));
        iCode += int32(sizeof(Value));
    };
    auto SerializeInt32 = [&]() { SerializeScalar(int32(0)); };
    auto SerializeFloat = [&]() { SerializeScalar(0.0f); };
    auto SerializeUInt16 = [&]() { SerializeScalar(uint16(0)); };
    // A class slot that reads a placeholder class is recorded so that it can be patched.
    auto SerializeObjectSlot = [&](bool bClassSlot = false) {
        // Eight bytes in memory, but only four stored bytes are checked beforehand; EndsInside
        // checks afterward that the read stayed inside the bytecode.
        if (!Need(8) || !CanReadStored(Ar, 4))
        {
            return;
        }
        uint64 Stored = 0;
        UObject* Object = nullptr;
        // Archives that are not loading start from the pointer held in the script; loading starts
        // from null.
        if (!Ar.IsLoading())
        {
            std::memcpy(&Stored, Bytes(iCode), sizeof(Stored));
            Object = reinterpret_cast<UObject*>(UPTRINT(Stored));
        }
        Ar << Object;
        if (!EndsInside())
        {
            return;
        }
        // Saving leaves the script untouched; loading and other archives write the resulting
        // pointer back into the slot.
        if (!Ar.IsSaving())
        {
            Stored = uint64(UPTRINT(Object));
            std::memcpy(Bytes(iCode), &Stored, sizeof(Stored));
            // The archive keeps no address of Object: GCC's report of a dangling pointer here is
            // false (it loses track of the local through the archive's virtual call).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
            if (bClassSlot && Object != nullptr && Object->IsA(ULinkerPlaceholderClass::StaticClass()))
            {
                // iCode still points at the slot's start here, so the placeholder records exactly
                // these 8 bytes.
                static_cast<ULinkerPlaceholderClass*>(Object)->AddReferencingScriptSlot(this, iCode);
            }
#pragma GCC diagnostic pop
        }
        iCode += 8;
    };
    auto SerializeNameSlot = [&]() {
        if (!Need(12) || !CanReadStored(Ar, 4))
        {
            return;
        }
        // Three words in memory: the comparison index, its repeat and the number; only the first
        // and third make up the FName.
        int32 Words[3] = {0, 0, 0};
        FName Name;
        if (!Ar.IsLoading())
        {
            std::memcpy(Words, Bytes(iCode), sizeof(Words));
            Name = std::bit_cast<FName>(FStoredNameWords{Words[0], Words[2]});
        }
        Ar << Name;
        if (!EndsInside())
        {
            return;
        }
        if (!Ar.IsSaving())
        {
            // Name is a local of this call, read before it ends: GCC's dangling-pointer report
            // here is false (it loses track of the local through the archive's virtual call).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
            Words[0] = Name.GetComparisonIndex();
            Words[1] = Name.GetComparisonIndex();
            Words[2] = Name.GetNumber();
#pragma GCC diagnostic pop
            std::memcpy(Bytes(iCode), Words, sizeof(Words));
        }
        iCode += 12;
    };
    auto SerializeExpr = [&]() { SerializeBytecodeExpr(iCode, Ar); };
    auto SerializeExprsUntil = [&](uint8 EndToken) {
        while (SerializeBytecodeExpr(iCode, Ar) != EndToken && !BytecodeReadFailed(Ar))
        {
        }
    };

    // Nesting read from an archive is bounded so that damaged bytecode cannot exhaust the stack.
    struct FDepthScope
    {
        FDepthScope() { ++GBytecodeReadBounds.Depth; }
        ~FDepthScope() { --GBytecodeReadBounds.Depth; }
    } DepthScope;
    // The count includes this call, so nesting deeper than MaxLoadedExpressionDepth fails the
    // read.
    if (Ar.IsLoading() && GBytecodeReadBounds.Depth > MaxLoadedExpressionDepth)
    {
        FailBytecodeRead(Ar);
    }

    const int32 TokenPosition = iCode;
    SerializeByte();
    // 0 is returned at once only when the token byte itself could not be read. A token read before
    // a failure is still dispatched, and its operand reads then stop at Need.
    if (BytecodeReadFailed(Ar) && iCode == TokenPosition)
    {
        return 0;
    }
    // Read from the script, where loading has just stored it.
    const uint8 Token = *Bytes(TokenPosition);

    // Each case lists a token's operands in order; tokens without operands fall through to
    // default.
    switch (Token)
    {
    case 0x00: case 0x01: case 0x48:
        SerializeObjectSlot();
        break;
    case 0x20:
        SerializeObjectSlot(true);
        break;
    case 0x04: case 0x4E: case 0x4F: case 0x51: case 0x5D:
        SerializeExpr();
        break;
    case 0x06: case 0x1D: case 0x4C: case 0x5B:
        SerializeInt32();
        break;
    case 0x1E:
        SerializeFloat();
        break;
    case 0x07: case 0x18:
        SerializeInt32();
        SerializeExpr();
        break;
    case 0x09:
        SerializeUInt16();
        SerializeByte();
        SerializeExpr();
        break;
    case 0x0F: case 0x14: case 0x43: case 0x44: case 0x5C: case 0x5F: case 0x60: case 0x62:
        SerializeExpr();
        SerializeExpr();
        break;
    case 0x29:
        SerializeExpr();
        SerializeExpr();
        SerializeExpr();
        break;
    case 0x13: case 0x2E: case 0x52: case 0x54: case 0x55:
        SerializeObjectSlot(true);
        SerializeExpr();
        break;
    case 0x19: case 0x1A:
        SerializeExpr();
        SerializeInt32();
        SerializeObjectSlot();
        SerializeByte();
        SerializeExpr();
        break;
    case 0x1B:
        SerializeNameSlot();
        // Expressions are read until the given end token, which is consumed with them; a failed
        // read also stops the loop.
        SerializeExprsUntil(0x16);
        break;
    case 0x1C: case 0x63:
        SerializeObjectSlot();
        SerializeExprsUntil(0x16);
        break;
    case 0x1F:
        // 8-bit characters up to and including the terminating 0.
        for (;;)
        {
            const int32 CharPosition = iCode;
            SerializeByte();
            // Stops at the zero byte, or when the byte could not be read and iCode did not move.
            if (iCode == CharPosition || *Bytes(CharPosition) == 0)
            {
                break;
            }
        }
        break;
    case 0x21: case 0x4B:
        SerializeNameSlot();
        break;
    case 0x22: case 0x23:
        for (int32 Index = 0; Index < 3; ++Index)
        {
            SerializeFloat();
        }
        break;
    case 0x24: case 0x2C:
        SerializeByte();
        break;
    case 0x2B:
        for (int32 Index = 0; Index < 10; ++Index)
        {
            SerializeFloat();
        }
        break;
    case 0x2F:
        SerializeObjectSlot();
        SerializeInt32();
        SerializeExprsUntil(0x30);
        break;
    case 0x31:
        // Package files older than PackageVersionArrayPropertyOperand store this token's first
        // operand as an object slot rather than an expression.
        if (Ar.IsLoading() && IsFromLinker(Ar) && Ar.GetPackageFileVersion() < PackageVersionArrayPropertyOperand)
        {
            SerializeObjectSlot();
        }
        else
        {
            SerializeExpr();
        }
        SerializeExprsUntil(0x32);
        break;
    case 0x34:
        // 16-bit characters up to and including the terminating 0.
        for (;;)
        {
            if (!Need(2) || !CanReadStored(Ar, 2))
            {
                break;
            }
            uint16 Char = 0;
            std::memcpy(&Char, Bytes(iCode), sizeof(Char));
            Ar << Char;
            std::memcpy(Bytes(iCode), &Char, sizeof(Char));
            iCode += 2;
            if (Char == 0)
            {
                break;
            }
        }
        break;
    case 0x38:
        SerializeByte();
        SerializeExpr();
        break;
    case 0x42: case 0x64:
        SerializeObjectSlot();
        SerializeExpr();
        break;
    case 0x50:
        // Only loading rewrites this token in place; saving and other archives leave it as it is.
        if (Ar.IsLoading())
        {
            *Bytes(TokenPosition) = 0x5E;
        }
        break;
    case 0x61:
        SerializeNameSlot();
        SerializeExpr();
        SerializeExpr();
        break;
    default:
        break;
    }
    // Returns the byte at the token's position, which loading may just have rewritten.
    return BytecodeReadFailed(Ar) ? 0 : *Bytes(TokenPosition);
}

// ---------------------------------------------------------------------------------------
// Reference token stream

void FGCTokenStream::AppendObjectToken(uint32 Offset, FName DebugName, uint32 Kind)
{
    // Offsets above MaxOffset do not fit the reference info word, and they are fatal rather than
    // truncated.
    if (Offset > MaxOffset)
    {
        VT_FATAL_ERROR(TEXT("Reference token offset %u of %s does not fit in 20 bits"), Offset,
                       *DebugName.ToString());
    }
    // LastTokenIndex remembers this token, so its return count can be bumped when an enclosing
    // array ends.
    LastTokenIndex = Tokens.Add(FGCReferenceInfo(Kind, Offset).ToWord());
}

int32 FGCTokenStream::BeginStructArrayTokens(uint32 Offset, FName DebugName, uint32 Stride)
{
    // Layout: the array token, a stride word, then a skip word whose index is returned so that
    // EndStructArrayTokens can fill it.
    AppendObjectToken(Offset, DebugName, GCRT_ArrayStruct);
    Tokens.Add(Stride);
    return Tokens.Add(StructArrayPlaceholder);
}

void FGCTokenStream::IncrementLastReturnCount()
{
    uint32& Last = Tokens[LastTokenIndex];
    // Only the low 8 bits are incremented, wrapping within them; the rest of the word is kept.
    Last = (Last & ~0xFFu) | ((Last + 1) & 0xFFu);
}

void FGCTokenStream::EndStructArrayTokens(int32 SkipIndex)
{
    IncrementLastReturnCount();
    // Skip word: the inner return count in the low 8 bits and, above them, the distance from the
    // skip word to the end of the array's tokens. For example, a skip word at 5 with 9 tokens
    // gives distance 4.
    const uint32 Distance = uint32(Tokens.Num() - SkipIndex);
    const uint32 InnerReturnCount = (FGCReferenceInfo(Tokens[LastTokenIndex]).ReturnCount - 1) & 0xFF;
    Tokens[SkipIndex] = InnerReturnCount | (Distance << 8);
}

void FGCTokenStream::BeginFixedArrayTokens(uint32 Offset, FName DebugName, uint32 Stride, uint32 Count)
{
    // A single element emits no array tokens, so Begin and End must receive the same Count.
    if (Count > 1)
    {
        AppendObjectToken(Offset, DebugName, GCRT_FixedArray);
        Tokens.Add(Stride);
        Tokens.Add(Count);
    }
}

void FGCTokenStream::EndFixedArrayTokens(uint32 Count)
{
    if (Count > 1)
    {
        IncrementLastReturnCount();
    }
}

void FGCTokenStream::AppendPointer(const void* Pointer)
{
    const uint64 Value = uint64(UPTRINT(Pointer));
    // A pointer takes two words, low half first; ReadPointer joins them back together.
    Tokens.Add(uint32(Value));
    Tokens.Add(uint32(Value >> 32));
}

void* FGCTokenStream::ReadPointer(int32 Index) const
{
    const uint64 Value = uint64(Tokens[Index]) | (uint64(Tokens[Index + 1]) << 32);
    return reinterpret_cast<void*>(UPTRINT(Value));
}

// Scans the stream token by token, stepping over the extra words of arrays and struct calls, and
// overwrites the pointer of the first reporter call it finds. With none found, it appends a new
// call token and its pointer.
void FGCTokenStream::ReplaceOrAddAddReferencedObjectsCall(ClassAddReferencedObjectsType Function)
{
    int32 Index = 0;
    while (Index < Tokens.Num())
    {
        const FGCReferenceInfo Info(Tokens[Index]);
        switch (Info.Type)
        {
        case GCRT_ArrayStruct:
        {
            // Skip the element tokens by the skip information after the stride.
            const uint32 SkipWord = Tokens[Index + 2];
            // Jumps past the whole array body using the distance that EndStructArrayTokens wrote.
            Index = Index + 2 + int32(SkipWord >> 8);
            continue;
        }
        case GCRT_FixedArray:
            Index += 3;
            continue;
        case GCRT_AddStructReferencedObjects:
            Index += 3;
            continue;
        case GCRT_AddReferencedObjects:
        {
            const uint64 Value = uint64(UPTRINT(Function));
            Tokens[Index + 1] = uint32(Value);
            Tokens[Index + 2] = uint32(Value >> 32);
            return;
        }
        default:
            if (Info.Type > GCRT_EndOfStream)
            {
                VT_FATAL_ERROR(TEXT("Unknown token type (%u) when trying to add ARO token."), Info.Type);
            }
            Index += 1;
            continue;
        }
    }
    LastTokenIndex = Tokens.Add(FGCReferenceInfo(GCRT_AddReferencedObjects, 0).ToWord());
    AppendPointer(reinterpret_cast<const void*>(Function));
}

void FGCTokenStream::PrependStream(const FGCTokenStream& Other)
{
    TArray<uint32> Combined(Other.Tokens);
    // The other stream's end marker is dropped, so the two streams run on as one.
    if (Combined.Num() > 0 && Combined.Last() == EndOfStreamWord)
    {
        Combined.RemoveAt(Combined.Num() - 1);
    }
    const int32 Shift = Combined.Num();
    Combined.Append(Tokens);
    Tokens = std::move(Combined);
    if (LastTokenIndex != INDEX_NONE)
    {
        LastTokenIndex += Shift;
    }
    else
    {
        // When this stream had no last token, the other's index carries over only if it lies in
        // the part that was kept.
        LastTokenIndex = Other.LastTokenIndex < Shift ? Other.LastTokenIndex : INDEX_NONE;
    }
}

// ---------------------------------------------------------------------------------------
// UClass

void UClass::BuildReferenceTokens()
{
    // Built once per class; loading clears the flag in UClass::Serialize, so a loaded class builds
    // its tokens again.
    if (HasAnyClassFlags(CLASS_ReferenceTokensReady))
    {
        return;
    }
    // The class's own properties (not inherited ones), deprecated ones included.
    for (UField* Field = Children; Field != nullptr; Field = Field->Next)
    {
        if (UProperty* Property = Cast<UProperty>(Field))
        {
            Property->EmitReferenceTokens(*this, 0);
        }
    }
    if (UClass* SuperClass = GetSuperClass())
    {
        SuperClass->BuildReferenceTokens();
        if (!SuperClass->ReferenceTokens.IsEmpty())
        {
            // The super's tokens are built first and placed in front of this class's own tokens.
            ReferenceTokens.PrependStream(SuperClass->ReferenceTokens);
        }
    }
    else
    {
        // Only a class without a super emits the Class and Outer slots; derived classes get them
        // through the prepended super stream.
        EmitObjectReference(VT_MEMBER_OFFSET(UClass, Class), FName(TEXT("Class")), GCRT_Object);
        EmitObjectReference(VT_MEMBER_OFFSET(UClass, Outer), FName(TEXT("Outer")), GCRT_PersistentObject);
    }
    // A class without a reporter, or with the one that reports nothing, adds no call.
    if (InstanceReferenceReporter != nullptr && InstanceReferenceReporter != &VtReflection::AddNoReferencedObjects)
    {
        ReferenceTokens.ReplaceOrAddAddReferencedObjectsCall(InstanceReferenceReporter);
    }
    if (!ReferenceTokens.IsEmpty())
    {
        // An empty stream gets no end marker.
        ReferenceTokens.EmitEndOfStream();
        ReferenceTokens.Shrink();
    }
    ClassFlags |= CLASS_ReferenceTokensReady;
}

// Statically built classes are always native and in the root set, with an alignment of 1.
UClass::UClass(EStaticConstructor, FName InName, uint32 InSize, uint32 InClassFlags, uint64 InClassCastFlags,
               const TCHAR* InConfigName, EObjectFlags InFlags, ClassConstructorType InClassConstructor,
               ClassAddReferencedObjectsType InClassAddReferencedObjects)
    : UStruct(EC_StaticConstructor, int32(InSize), 1, InFlags | RF_Native | RF_RootSet)
    , ClassConstructor(InClassConstructor)
    , InstanceReferenceReporter(InClassAddReferencedObjects)
    , ClassFlags(InClassFlags | CLASS_Native)
    , CastBits(InClassCastFlags)
    , ClassConfigName(InConfigName)
{
}

UClass::UClass(const FObjectInitializer& ObjectInitializer)
    : UStruct(ObjectInitializer)
{
    ClassWithin = UObject::StaticClass();
}

UClass::UClass(const FObjectInitializer& ObjectInitializer, UClass* InSuperClass)
    : UStruct(ObjectInitializer, InSuperClass)
{
    ClassWithin = UObject::StaticClass();
    if (InSuperClass)
    {
        // ClassWithin is inherited from the super and falls back to UObject.
        ClassWithin = InSuperClass->ClassWithin;
    }
}

UClass::~UClass()
{
}

namespace
{
// Class flag 0x200 was stored inverted before this version.
constexpr int32 PackageVersionClassFlagNotInverted = 315;
// Up to this version the interface list is stored before the generating object.
constexpr int32 PackageVersionLastEarlyInterfaces = 360;
constexpr int32 PackageVersionCookedClass = 241;
// A stored interface entry: class reference, pointer offset, flag in 32 bits.
constexpr int64 StoredInterfaceBytes = 12;

// Any non-zero stored value reads as true.
void SerializeBool32(FArchive& Ar, bool& Value)
{
    uint32 Stored = Value ? 1u : 0u;
    Ar << Stored;
    if (Ar.IsLoading())
    {
        Value = Stored != 0;
    }
}

// Reads or writes a count; a loaded count that is negative or larger than the bytes left
// (each entry takes at least MinEntryBytes) fails the archive and reads as 0.
int32 SerializeCount(FArchive& Ar, int32 Count, int64 MinEntryBytes, const UObject* Owner, const TCHAR* What)
{
    // For example, with 100 bytes left and 12 bytes per entry, any count above 8 fails. A negative
    // remaining size skips the size check.
    Ar << Count;
    if (!Ar.IsLoading())
    {
        return Count;
    }
    const int64 Remaining = Ar.GetRemainingBytes();
    if (Ar.HasError() || Count < 0 || (Remaining >= 0 && int64(Count) * MinEntryBytes > Remaining))
    {
        VT_LOG(LogFieldLoad, Error, TEXT("%s: %s of %s has a damaged count %d"), *Ar.GetDebugName(), What,
               *Owner->GetFullName(), Count);
        Ar.SetError();
        return 0;
    }
    return Count;
}

void SerializeInterfaces(FArchive& Ar, UClass* Class, TArray<FImplementedInterface>& Interfaces)
{
    // Loading replaces the list. From a package, an entry whose class is not a class is logged and
    // dropped, and the archive error also ends the loop.
    const int32 Count = SerializeCount(Ar, Interfaces.Num(), StoredInterfaceBytes, Class, TEXT("the interface list"));
    if (!Ar.IsLoading())
    {
        for (FImplementedInterface& Interface : Interfaces)
        {
            UObject* InterfaceObject = Interface.Class;
            Ar << InterfaceObject;
            Ar << Interface.PointerOffset;
            SerializeBool32(Ar, Interface.bImplementedByScript);
        }
        return;
    }
    Interfaces.Empty();
    for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
    {
        UObject* InterfaceObject = nullptr;
        FImplementedInterface Interface;
        Ar << InterfaceObject;
        Ar << Interface.PointerOffset;
        SerializeBool32(Ar, Interface.bImplementedByScript);
        Interface.Class = Cast<UClass>(InterfaceObject);
        if (Interface.Class == nullptr && IsLoadingFromPackage(Ar))
        {
            LogRefusedLink(Ar, Class, TEXT("an interface"), InterfaceObject, TEXT("not a class"));
            continue;
        }
        Interfaces.Add(Interface);
    }
}
} // namespace

void UClass::Serialize(FArchive& Ar)
{
    // The class leaves the hash while its super structure may change.
    const bool bRehash = Ar.IsLoading() || Ar.IsModifyingWeakAndStrongReferences();
    if (bRehash)
    {
        RemoveFromHashes(this);
    }
    UStruct::Serialize(Ar);
    if (bRehash)
    {
        AddToHashes(this);
    }
    Ar.SetContainsCode();
    const bool bFromPackage = IsLoadingFromPackage(Ar);

    // Functions by name: a stored entry is a name and an object reference.
    const int32 FunctionCount = SerializeCount(Ar, FunctionsByName.Num(), 12, this, TEXT("the function map"));
    if (Ar.IsLoading())
    {
        FunctionsByName.Empty();
        for (int32 Index = 0; Index < FunctionCount && !Ar.HasError(); ++Index)
        {
            FName FunctionName;
            UObject* FunctionObject = nullptr;
            Ar << FunctionName;
            Ar << FunctionObject;
            UFunction* Function = Cast<UFunction>(FunctionObject);
            // From a package, only functions whose outer is this class enter the map. A refused
            // entry sets the archive error, which also ends the loop.
            if (bFromPackage && (Function == nullptr || Function->GetOuter() != this))
            {
                LogRefusedLink(Ar, this, TEXT("a function map entry"), FunctionObject,
                               Function == nullptr ? TEXT("not a function") : TEXT("a function of another owner"));
                continue;
            }
            FunctionsByName.Add(FunctionName, Function);
        }
    }
    else
    {
        for (auto& Pair : FunctionsByName)
        {
            FName FunctionName = Pair.Key;
            UObject* FunctionObject = Pair.Value;
            Ar << FunctionName;
            Ar << FunctionObject;
        }
    }

    Ar << ClassFlags;
    // Older packages store CLASS_StoredInverted inverted; it is flipped back unless both this
    // class and its super carry it.
    if (Ar.IsLoading() && Ar.GetPackageFileVersion() < PackageVersionClassFlagNotInverted)
    {
        UClass* SuperClass = GetSuperClass();
        const bool bKept = HasAnyClassFlags(CLASS_StoredInverted) && SuperClass != nullptr
                           && SuperClass->HasAnyClassFlags(CLASS_StoredInverted);
        if (!bKept)
        {
            ClassFlags ^= CLASS_StoredInverted;
        }
    }

    UObject* WithinObject = ClassWithin;
    Ar << WithinObject;
    if (Ar.IsLoading())
    {
        UClass* Within = Cast<UClass>(WithinObject);
        // From a package, a stored object that is not a class keeps the current ClassWithin; from
        // other archives a failed cast stores null.
        if (WithinObject != nullptr && Within == nullptr && bFromPackage)
        {
            LogRefusedLink(Ar, this, TEXT("ClassWithin"), WithinObject, TEXT("not a class"));
        }
        else
        {
            ClassWithin = Within;
        }
    }
    Ar << ConfigFileName;

    // Older packages store the interfaces here; they are read after linking.
    const bool bEarlyInterfaces = Ar.IsLoading() && Ar.GetPackageFileVersion() <= PackageVersionLastEarlyInterfaces;
    int64 EarlyInterfacesPosition = INDEX_NONE;
    if (bEarlyInterfaces)
    {
        // The early list is skipped now and read after linking: its position is remembered and
        // count × 12 bytes are jumped. For example, a count of 3 skips 36 bytes after the count.
        EarlyInterfacesPosition = Ar.GetPosition();
        const int32 Count = SerializeCount(Ar, 0, StoredInterfaceBytes, this, TEXT("the interface list"));
        if (!Ar.HasError())
        {
            Ar.Seek(Ar.GetPosition() + int64(Count) * StoredInterfaceBytes);
        }
    }

    Ar << ClassGeneratedBy;

    if (Ar.IsLoading())
    {
        // Loaded classes lose the native and intrinsic flags and must rebuild their reference
        // tokens.
        ClassFlags &= ~uint32(CLASS_Native | CLASS_ReferenceTokensReady | CLASS_Intrinsic);
        // Duplication and failed reads skip linking here.
        if (!Ar.HasAnyPortFlags(PORT_Duplicate) && !Ar.HasError())
        {
            Link(Ar, true);
        }
    }

    if (bEarlyInterfaces)
    {
        if (!Ar.HasError())
        {
            const int64 Resume = Ar.GetPosition();
            Ar.Seek(EarlyInterfacesPosition);
            TArray<FImplementedInterface> Stored;
            SerializeInterfaces(Ar, this, Stored);
            // Interfaces already set on the class win over the early stored list.
            if (Interfaces.Num() == 0)
            {
                Interfaces = Stored;
            }
            Ar.Seek(Resume);
        }
    }
    else
    {
        SerializeInterfaces(Ar, this, Interfaces);
    }

    // Written as 0 and None; ignored on load.
    int32 UnusedNumber = 0;
    FName UnusedName;
    Ar << UnusedNumber;
    Ar << UnusedName;

    if (Ar.GetPackageFileVersion() >= PackageVersionCookedClass)
    {
        if (Ar.IsSaving())
        {
            // The cooked flag is taken from the archive's cooking state when saving.
            bCooked = Ar.IsCooking();
        }
        SerializeBool32(Ar, bCooked);
    }

    Ar.StartSerializingDefaults();
    if (Ar.IsLoading())
    {
        UObject* StoredDefault = nullptr;
        Ar << StoredDefault;
        // From a package, the stored default object must have exactly this class and be flagged as
        // a default object.
        if (StoredDefault != nullptr && bFromPackage
            && (StoredDefault->GetClass() != this || !StoredDefault->HasAnyFlags(RF_ClassDefaultObject)))
        {
            LogRefusedLink(Ar, this, TEXT("ClassDefaultObject"), StoredDefault, TEXT("not a default object of the class"));
            StoredDefault = nullptr;
        }
        // Loading the reference may have made the default object already.
        if (ClassDefaultObject == nullptr)
        {
            ClassDefaultObject = StoredDefault;
        }
        UniqueNameCounter = 0;
    }
    else if (Ar.IsSaving())
    {
        // Saving makes sure a non-native class has a default object before writing it.
        if (ClassDefaultObject == nullptr && !HasAnyClassFlags(CLASS_Native))
        {
            GetDefaultObject();
        }
        // Archives that ignore archetype references get the default object's contents inline
        // instead of a reference to it.
        if (Ar.IsIgnoringArchetypeRef())
        {
            if (ClassDefaultObject != nullptr)
            {
                ClassDefaultObject->Serialize(Ar);
            }
        }
        else
        {
            Ar << ClassDefaultObject;
        }
    }
    else
    {
        Ar << ClassDefaultObject;
    }
    Ar.StopSerializingDefaults();

    // A loaded class without a default object creates one, unless the read failed.
    if (Ar.IsLoading() && ClassDefaultObject == nullptr && !Ar.HasError())
    {
        GetDefaultObject();
    }
}

void UClass::PostLoad()
{
    UStruct::PostLoad();
    if (UClass* SuperClass = GetSuperClass())
    {
        // The super class is post-loaded after this class's own post-load and binding.
        SuperClass->ConditionalPostLoad();
    }
}

void UClass::FinishDestroy()
{
    NetFields.Empty();
    ClassDefaultObject = nullptr;
    Script.Empty();
    UStruct::FinishDestroy();
}

void UClass::Bind()
{
    UStruct::Bind();

    // A native class must already have a constructor. A class that lacks its constructor or
    // reference reporter binds its super first, takes what is missing from it and merges in all of
    // the super's cast bits; with no constructor found in the chain, binding is fatal.
    if (ClassConstructor == nullptr && HasAnyFlags(RF_Native))
    {
        VT_FATAL_ERROR(TEXT("Can't bind to native class %s"), *GetPathName());
    }
    UClass* SuperClass = GetSuperClass();
    if (SuperClass && (ClassConstructor == nullptr || InstanceReferenceReporter == nullptr))
    {
        SuperClass->Bind();
        if (ClassConstructor == nullptr)
        {
            ClassConstructor = SuperClass->ClassConstructor;
        }
        if (InstanceReferenceReporter == nullptr)
        {
            InstanceReferenceReporter = SuperClass->InstanceReferenceReporter;
        }
        CastBits |= SuperClass->CastBits;
    }
    if (ClassConstructor == nullptr)
    {
        VT_FATAL_ERROR(TEXT("Can't find ClassConstructor for class %s"), *GetPathName());
    }
}

const TCHAR* UClass::GetNativePrefix() const
{
    bool bIsActor = false;
    // Searches this class and its supers for one named Actor: such classes get the A prefix and
    // all others U, with DEPRECATED_ added for deprecated classes.
    for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
    {
        if (Class->GetFName() == TEXT("Actor"))
        {
            bIsActor = true;
            break;
        }
    }
    if (HasAnyClassFlags(CLASS_Deprecated))
    {
        return bIsActor ? TEXT("ADEPRECATED_") : TEXT("UDEPRECATED_");
    }
    return bIsActor ? TEXT("A") : TEXT("U");
}

void UClass::ReplaceSuperStruct(UStruct* NewSuperStruct)
{
    // The class leaves the hashes while its super changes and is hashed again afterward.
    RemoveFromHashes(this);
    UStruct::ReplaceSuperStruct(NewSuperStruct);
    AddToHashes(this);
}

bool UClass::Rename(const TCHAR* InName, UObject* NewOuter, uint32 Flags)
{
    if (!UStruct::Rename(InName, NewOuter, Flags))
    {
        return false;
    }
    // The default object follows the class to its new outer, under the name derived from the new
    // class name.
    if (ClassDefaultObject != nullptr)
    {
        const FString DefaultName = GetDefaultObjectName().ToString();
        ClassDefaultObject->Rename(*DefaultName, NewOuter, Flags);
    }
    return true;
}

uint8* UClass::GetPersistentUberGraphFrame(UObject* Object, UFunction* Function) const
{
    return nullptr;
}

void UClass::CreatePersistentUberGraphFrame(UObject* Object, bool bCreateOnlyIfEmpty) const
{
}

void UClass::DestroyPersistentUberGraphFrame(UObject* Object) const
{
}

void UClass::PurgeClass(bool bRecompilingOnLoad)
{
    // Clears the bindings, flags, members, layout chains and maps, leaving an unbound class.
    ClassConstructor = nullptr;
    InstanceReferenceReporter = nullptr;
    ClassFlags = 0;
    CastBits = 0;
    UniqueNameCounter = 0;
    ReplicationRecords.Empty();
    NetFields.Empty();
    ClassDefaultObject = nullptr;
    Interfaces.Empty();
    NativesByName.Empty();
    SuperStruct = nullptr;
    Children = nullptr;
    Script.Empty();
    InstanceAlignment = 0;
    PropertyChain = nullptr;
    ReferenceChain = nullptr;
    DestructorChain = nullptr;
    ScriptObjectReferences.Empty();
    FunctionsByName.Empty();
}

bool UClass::IsFunctionImplementedInScript(FName FunctionName) const
{
    return false;
}

bool UClass::ContainsProperty(const UProperty* Property) const
{
    const UObject* Outer = reinterpret_cast<const UObject*>(Property)->GetOuter();
    // The property's outer must be a class.
    const UClass* PropertyClass = Outer ? Cast<UClass>(Outer) : nullptr;
    if (PropertyClass == nullptr)
    {
        return false;
    }
    // A common base: one class lies on the other's super chain.
    return IsChildOf(PropertyClass) || PropertyClass->IsChildOf(this);
}

UObject* UClass::FindArchetype(UClass* ArchetypeClass, FName ArchetypeName) const
{
    return nullptr;
}

void UClass::ConditionalRecompileClass(void* ObjLoaded)
{
}

FName UClass::GetDefaultObjectName() const
{
    // For example, class Foo gives Default__Foo.
    FString DefaultName(TEXT("Default__"));
    DefaultName += GetName();
    return FName(*DefaultName);
}

// The super's default object is made first, so creation runs from the root class down; if the
// super cannot make one, and this is not UObject, none is made here. Asset-generated classes with
// no property chain are linked first, and a class smaller than its super gets no default object.
// The object is allocated and the class constructor runs with the parent default, initializing
// properties only for classes that are neither native nor intrinsic.
UObject* UClass::CreateDefaultObject()
{
    if (ClassDefaultObject)
    {
        return ClassDefaultObject;
    }

    UObject* ParentDefault = nullptr;
    if (UClass* ParentClass = GetSuperClass())
    {
        ParentDefault = ParentClass->GetDefaultObject();
    }
    if (ParentDefault == nullptr && this != UObject::StaticClass())
    {
        return ClassDefaultObject;
    }

    if (HasAnyClassFlags(CLASS_GeneratedFromAsset) && PropertyChain == nullptr)
    {
        StaticLink(true);
    }

    if (ClassDefaultObject == nullptr && !HasInstanceLayout())
    {
        VT_LOG(LogFieldLoad, Warning, TEXT("%s has %d bytes, less than its super class; it gets no default object"),
               *GetFullName(), GetPropertiesSize());
        return nullptr;
    }
    if (ClassDefaultObject == nullptr)
    {
        ClassDefaultObject = StaticAllocateObject(this, GetOuter(), NAME_None, RF_Public | RF_ClassDefaultObject);
        const bool bInitProperties = !HasAnyClassFlags(CLASS_Native | CLASS_Intrinsic);
        FObjectInitializer Initializer(ClassDefaultObject, ParentDefault, false, bInitProperties, nullptr);
        ClassConstructor(Initializer);
    }
    return ClassDefaultObject;
}

void UClass::AddNativeFunction(const ANSICHAR* InName, FNativeFuncPtr InPointer)
{
    // Emplace appends, so a repeated name is stored twice, and FindNativeByName returns the first
    // match.
    NativesByName.Emplace(FName(InName), InPointer);
}

FNativeFuncPtr UClass::FindNativeByName(FName Name) const
{
    for (const FNativeFunctionLookup& Native : NativesByName)
    {
        if (Native.Name == Name)
        {
            return Native.Pointer;
        }
    }
    return nullptr;
}

void UClass::AddFunctionToFunctionMap(UFunction* Function, FName FunctionName)
{
    FunctionsByName.Add(FunctionName, Function);
}

void UClass::RemoveFunctionFromFunctionMap(UFunction* Function, FName FunctionName)
{
    // Removes the entry only while it still names this function, so another function registered
    // under the same name stays.
    UFunction** Found = FunctionsByName.Find(FunctionName);
    if (Found && *Found == Function)
    {
        FunctionsByName.Remove(FunctionName);
    }
}

UFunction* UClass::FindFunctionByName(FName Name, bool bIncludeSuper) const
{
    if (!bIncludeSuper)
    {
        return FunctionsByName.FindRef(Name);
    }
    // Checks each class's own map, then its interfaces together with their supers, before moving
    // up to the super class.
    for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
    {
        if (UFunction* Function = Class->FunctionsByName.FindRef(Name))
        {
            return Function;
        }
        for (const FImplementedInterface& Interface : Class->Interfaces)
        {
            if (Interface.Class)
            {
                if (UFunction* Function = Interface.Class->FindFunctionByName(Name, true))
                {
                    return Function;
                }
            }
        }
    }
    return nullptr;
}

bool UClass::ImplementsInterface(const UClass* SomeInterface) const
{
    // A null class, a class that is not an interface, and the base class named Interface never
    // count.
    if (SomeInterface == nullptr || !SomeInterface->HasAnyClassFlags(CLASS_Interface) ||
        SomeInterface->GetFName() == TEXT("Interface"))
    {
        return false;
    }
    for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
    {
        for (const FImplementedInterface& Interface : Class->Interfaces)
        {
            // A class implements an interface when any interface listed on it or on a super
            // derives from that interface.
            if (Interface.Class && Interface.Class->IsChildOf(SomeInterface))
            {
                return true;
            }
        }
    }
    return false;
}

// True when the object or any of its outers is an asset-generated class with a generating object,
// or a default object of such a class.
bool IsInAssetClass(const UObject* Object)
{
    for (const UObject* Current = Object; Current; Current = Current->GetOuter())
    {
        if (const UClass* Class = Cast<UClass>(Current))
        {
            if (Class->HasAnyClassFlags(CLASS_GeneratedFromAsset) && Class->ClassGeneratedBy)
            {
                return true;
            }
        }
        else if (Current->HasAnyFlags(RF_ClassDefaultObject) && Current->GetClass() &&
                 Current->GetClass()->HasAnyClassFlags(CLASS_GeneratedFromAsset) &&
                 Current->GetClass()->ClassGeneratedBy)
        {
            return true;
        }
    }
    return false;
}

void UClass::AddFunctionByName(UFunction* Function)
{
    FunctionsByName.Add(Function->GetFName(), Function);
}

namespace
{
// Orders fields by name, ignoring case. Each name is formatted once; the sort makes the same
// comparisons as it would on the fields themselves, so equal names keep the same order too.
void SortFieldsByName(TArray<UField*>& Fields)
{
    if (Fields.Num() < 2)
    {
        return;
    }
    struct FNamedField
    {
        FString Name;
        UField* Field;
    };
    TArray<FNamedField> Named;
    Named.Reserve(Fields.Num());
    for (UField* Field : Fields)
    {
        Named.Add(FNamedField{Field->GetName(), Field});
    }
    Named.Sort([](const FNamedField& A, const FNamedField& B) { return A.Name.Compare(B.Name, ESearchCase::IgnoreCase) < 0; });
    for (int32 Index = 0; Index < Named.Num(); ++Index)
    {
        Fields[Index] = Named[Index].Field;
    }
}
}

// After the structure layout, rebuilds the net fields and the replication records. The super's
// records come first, then this class's own net properties in offset order, one record per array
// element, with each RepIndex set to the property's first record. For example, with 4 super
// records and own net properties at offsets 40 (ArrayDim 2) and 16, the property at offset 16 gets
// RepIndex 4 and the one at 40 gets RepIndex 5 and records 5 and 6.
void UClass::Link(FArchive& Ar, bool bRelinkExistingProperties)
{
    UStruct::Link(Ar, bRelinkExistingProperties);
    // Nothing is rebuilt for a class with no own or inherited properties.
    if (PropertyChain == nullptr)
    {
        return;
    }
    NetFields.Reset();
    UClass* SuperClass = GetSuperClass();
    ReplicationRecords = SuperClass != nullptr ? SuperClass->ReplicationRecords : TArray<FRepRecord>();

    // Own members only, deprecated included.
    TArray<UProperty*> NewReplicated;
    for (UField* Field = Children; Field != nullptr; Field = Field->Next)
    {
        if (UProperty* Property = Cast<UProperty>(Field))
        {
            if (Property->HasAnyPropertyFlags(CPF_Net))
            {
                NetFields.Add(Property);
                // Any net property in Children becomes a net field, but only those owned by this
                // class get new records.
                if (Property->GetOuter() == this)
                {
                    NewReplicated.Add(Property);
                }
            }
        }
        else if (UFunction* Function = Cast<UFunction>(Field))
        {
            // Only net functions that override no other function are listed.
            if ((Function->FunctionFlags & FUNC_Net) != 0 && Function->GetSuperFunction() == nullptr)
            {
                NetFields.Add(Function);
            }
        }
    }

    NewReplicated.Sort([](const UProperty* A, const UProperty* B) { return A->Offset < B->Offset; });
    for (UProperty* Property : NewReplicated)
    {
        Property->RepIndex = uint16(ReplicationRecords.Num());
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
        {
            ReplicationRecords.Add(FRepRecord(Property, Index));
        }
    }

    NetFields.Shrink();
    SortFieldsByName(NetFields);
}

bool UClass::HasInstanceLayout() const
{
    const UClass* SuperClass = GetSuperClass();
    // For example, under a 120-byte super a 112-byte class has no layout; a class without a super
    // must hold at least a UObject.
    return GetPropertiesSize() >= (SuperClass != nullptr ? SuperClass->GetPropertiesSize() : int32(sizeof(UObject)));
}
