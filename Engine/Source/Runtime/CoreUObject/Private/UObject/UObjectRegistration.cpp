// Registration queues of compiled-in types and the steps that drain them.
//
// Every queue lives in a function-local static so that static initialisers of any module,
// in any order, may append to it. Draining copies a queue and empties it before running the
// entries, so entries queued by the entries themselves wait for the next pass.
#include "UObject/UObjectRegistration.h"

#include "HAL/Memory.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/ClassFlags.h"
#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/AsyncLoading.h"
#include "UObject/UObjectAllocator.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <cstring>
#include <utility>

namespace
{
// The raw name strings given to QueueRegistration; only the pointers are kept, so the strings must
// stay valid until CompleteRegistration turns them into a package and an FName.
struct FRegistrantNames
{
    const TCHAR* Name;
    const TCHAR* PackageName;
};

// One node of the pending FIFO, allocated with FMemory::Malloc in QueueRegistration and freed by
// TakePendingRegistrants.
struct FQueuedRegistrant
{
    UObjectBase* Object;
    FQueuedRegistrant* Next;
};

// Head and Tail form a singly linked FIFO that keeps registration order; Names is what marks an
// object as still pending, so an object taken off the list stays pending until ForceRegistration
// removes its entry.
struct FPendingRegistrants
{
    FQueuedRegistrant* Head = nullptr;
    FQueuedRegistrant* Tail = nullptr;
    TMap<UObjectBase*, FRegistrantNames> Names;
};

struct FEnumBuilderEntry
{
    FEnumGetterFunction Getter;
    const TCHAR* PackageName;
};

struct FStructBuilderEntry
{
    FStructGetterFunction Getter;
    const TCHAR* PackageName;
};

// Records queued by RegisterCompiledInClass and drained only by RegisterQueuedClasses.
TArray<FClassRegistrationRecord*>& ClassRecordQueue()
{
    static TArray<FClassRegistrationRecord*> Queue;
    return Queue;
}

TArray<FClassBuilderFunction>& ClassBuilderQueue()
{
    static TArray<FClassBuilderFunction> Queue;
    return Queue;
}

TArray<FEnumBuilderEntry>& EnumBuilderQueue()
{
    static TArray<FEnumBuilderEntry> Queue;
    return Queue;
}

TArray<FStructBuilderEntry>& StructBuilderQueue()
{
    static TArray<FStructBuilderEntry> Queue;
    return Queue;
}

FPendingRegistrants& PendingRegistrants()
{
    static FPendingRegistrants Pending;
    return Pending;
}

// Filled by FinishGeneratedClassBuild and read by FindClassDeclarations; the declarations are held
// by pointer.
TMap<const UClass*, const FClassDeclarations*>& ClassDeclarationsByClass()
{
    static TMap<const UClass*, const FClassDeclarations*> Map;
    return Map;
}

// Caches each package BuildCompiledInPackage has already flagged, keyed by its name, so later
// calls skip the lookup.
TMap<FName, UPackage*>& CompiledInPackages()
{
    static TMap<FName, UPackage*> Map;
    return Map;
}

// Detaches the whole FIFO, appending its objects in order and freeing its nodes.
void TakePendingRegistrants(TArray<UObjectBase*>& OutObjects)
{
    FPendingRegistrants& Pending = PendingRegistrants();
    FQueuedRegistrant* Node = Pending.Head;
    Pending.Head = nullptr;
    Pending.Tail = nullptr;
    while (Node != nullptr)
    {
        FQueuedRegistrant* Next = Node->Next;
        OutObjects.Add(Node->Object);
        FMemory::Free(Node);
        Node = Next;
    }
}

// Set on the first store into each table, when every slot is filled with the fallback handler.
bool GNativeOpcodeTableFilled = false;
bool GNativeCastTableFilled = false;

void StoreNativeHandler(FNativeFuncPtr* Table, int32 TableSize, bool& bFilled, int32& Duplicate, int32 Index,
                        FNativeFuncPtr Handler)
{
    // The first registration into a table points every slot at NativeFallbackHandler, so indices
    // that are never registered still call something.
    if (!bFilled)
    {
        bFilled = true;
        for (int32 Slot = 0; Slot < TableSize; ++Slot)
        {
            Table[Slot] = &NativeFallbackHandler;
        }
    }
    if (Index < 0 || Index >= TableSize)
    {
        VT_FATAL_ERROR(TEXT("Native handler index %i is outside its table of %i"), Index, TableSize);
    }
    // A slot that no longer holds the fallback was registered before; the index is recorded for
    // TickObjectSystem to report, and the newer handler still replaces the old one.
    if (Table[Index] != &NativeFallbackHandler)
    {
        Duplicate = Index;
    }
    Table[Index] = Handler;
}

// FNV-1a over the UTF-16 units of Text, starting from Basis.
uint32 HashPackageName(const TCHAR* Text, uint32 Basis)
{
    uint32 Hash = Basis;
    for (; *Text; ++Text)
    {
        // Each UTF-16 unit is folded in as two bytes, low then high, so 'A' (0x0041) mixes in 0x41
        // and then 0x00.
        Hash = (Hash ^ uint32(*Text & 0xFF)) * 16777619u;
        Hash = (Hash ^ uint32(*Text >> 8)) * 16777619u;
    }
    return Hash;
}
} // namespace

FNativeFuncPtr NativeOpcodeTable[256];
FNativeFuncPtr NativeCastTable[255];
int32 DuplicateNativeOpcode = 0;
int32 DuplicateNativeCast = 0;

// NativeFallbackHandler is defined with the script interpreter.

void RegisterCompiledInClass(FClassRegistrationRecord* Record, const TCHAR* Name, uint32 Size, uint32 Crc)
{
    (void)Size;
    (void)Crc;
    FName EnteredName(Name);
    (void)EnteredName;
    // Only the record is queued; size and CRC are not used here, and MakeClass runs later, in
    // RegisterQueuedClasses.
    ClassRecordQueue().Add(Record);
}

void RegisterStaticClassFunction(FClassBuilderFunction Builder, const TCHAR* Name)
{
    (void)Name;
    ClassBuilderQueue().Add(Builder);
}

void RegisterCompiledInEnumBuilder(FEnumGetterFunction Getter, const TCHAR* PackageName)
{
    EnumBuilderQueue().Add(FEnumBuilderEntry{Getter, PackageName});
}

void RegisterCompiledInBuilder(FStructGetterFunction Getter, const TCHAR* PackageName)
{
    StructBuilderQueue().Add(FStructBuilderEntry{Getter, PackageName});
}

void RegisterNativeOpcode(int32 Opcode, FNativeFuncPtr Handler)
{
    StoreNativeHandler(NativeOpcodeTable, 256, GNativeOpcodeTableFilled, DuplicateNativeOpcode, Opcode, Handler);
}

void RegisterNativeCast(int32 CastCode, FNativeFuncPtr Handler)
{
    StoreNativeHandler(NativeCastTable, 255, GNativeCastTableFilled, DuplicateNativeCast, CastCode, Handler);
}

void RegisterNativeByName(UClass* Class, const ANSICHAR* Name, FNativeFuncPtr Handler)
{
    Class->AddNativeFunction(Name, Handler);
}

// ---- pending registrants ----

void UObjectBase::QueueRegistration(const TCHAR* PackageName, const TCHAR* InName)
{
    FQueuedRegistrant* Node = static_cast<FQueuedRegistrant*>(FMemory::Malloc(sizeof(FQueuedRegistrant)));
    Node->Object = this;
    Node->Next = nullptr;

    FPendingRegistrants& Pending = PendingRegistrants();
    // The names are kept by object so ForceRegistration can find them, whether the object is
    // reached through this FIFO or asked for directly.
    Pending.Names.Add(this, FRegistrantNames{InName, PackageName});
    // An empty Tail means an empty list, so the node becomes the head as well.
    if (Pending.Tail == nullptr)
    {
        Pending.Head = Node;
    }
    else
    {
        Pending.Tail->Next = Node;
    }
    Pending.Tail = Node;
}

void UObjectBase::CompleteRegistration(UClass* ClassOfClasses, const TCHAR* PackageName, const TCHAR* InName)
{
    // The package is created with no outer from the queued name and becomes this object's outer.
    UPackage* Package = CreatePackage(nullptr, PackageName);
    Outer = Package;
    Class = ClassOfClasses;
    Name = FName(InName);
    // The object gets its table index and joins the hashes only after outer, class and name are
    // set.
    GObjectTable.AllocateIndex(this);
    AddToHashes(this);
}

void UClass::CompleteRegistration(UClass* UClassStaticClass, const TCHAR* PackageName, const TCHAR* InName)
{
    Super::CompleteRegistration(UClassStaticClass, PackageName, InName);
    ConfigFileName = FName(ClassConfigName);
    if (UClass* SuperClass = GetSuperClass())
    {
        // Only flags within CLASS_Inherit pass down, while every cast bit of the super is added;
        // both copy what the super holds at this moment.
        ClassFlags |= SuperClass->ClassFlags & CLASS_Inherit;
        CastBits |= SuperClass->CastBits;
    }
}

void ForceRegistration(UObjectBase* Object)
{
    FPendingRegistrants& Pending = PendingRegistrants();
    const FRegistrantNames* Found = Pending.Names.Find(Object);
    // Objects never queued, or already completed, are left alone, which makes repeated calls
    // harmless.
    if (Found == nullptr)
    {
        return;
    }
    // Removed before completion so that a re-entrant request for the same object does nothing.
    const FRegistrantNames Names = *Found;
    Pending.Names.Remove(Object);
    // Every queued object is completed with UClass::StaticClass() as its class, whatever kind of
    // object it is.
    Object->CompleteRegistration(UClass::StaticClass(), Names.PackageName, Names.Name);
}

void ProcessPendingRegistrants()
{
    TArray<UObjectBase*> Objects;
    TakePendingRegistrants(Objects);
    // Objects.Num() is read on each pass, and registrants queued while one entry completes are
    // appended to the same array, so the loop reaches them before it returns; entries already
    // completed through ForceRegistration elsewhere are skipped by its name check.
    for (int32 Index = 0; Index < Objects.Num(); ++Index)
    {
        ForceRegistration(Objects[Index]);
        TakePendingRegistrants(Objects);
    }
}

// ---- draining ----

void RegisterQueuedClasses()
{
    TArray<FClassRegistrationRecord*>& Queue = ClassRecordQueue();
    const int32 NumAtStart = Queue.Num();
    // The bound is fixed before the walk, so a MakeClass that queues more records does not run
    // them here.
    for (int32 Index = 0; Index < NumAtStart; ++Index)
    {
        Queue[Index]->MakeClass();
    }
    // Records appended while the walk ran stay for the next call.
    if (Queue.Num() == NumAtStart)
    {
        Queue.Empty();
    }
    else
    {
        // Only the processed prefix is removed, so the late records keep their order at the front.
        Queue.RemoveAt(0, NumAtStart);
    }
}

void BuildQueuedEnumsAndStructs()
{
    // The queue is moved out and emptied first, so getters that queue more entries fill a fresh
    // queue, which is left for the next pass of ProcessCompiledInRegistrations.
    TArray<FEnumBuilderEntry> Enums = std::move(EnumBuilderQueue());
    EnumBuilderQueue().Empty();
    for (const FEnumBuilderEntry& Entry : Enums)
    {
        // The named package is made to exist before its getter runs.
        CreatePackage(nullptr, Entry.PackageName);
        Entry.Getter();
    }

    // Structs are built only after every enum taken in this pass.
    TArray<FStructBuilderEntry> Structs = std::move(StructBuilderQueue());
    StructBuilderQueue().Empty();
    for (const FStructBuilderEntry& Entry : Structs)
    {
        CreatePackage(nullptr, Entry.PackageName);
        Entry.Getter();
    }
}

void BuildQueuedClassesAndDefaults()
{
    if (ClassBuilderQueue().Num() == 0)
    {
        return;
    }
    TArray<FClassBuilderFunction> Builders = std::move(ClassBuilderQueue());
    ClassBuilderQueue().Empty();

    TArray<UClass*> Classes;
    for (FClassBuilderFunction Builder : Builders)
    {
        Classes.Add(Builder());
    }
    // Default objects only after every class of the pass is built.
    for (UClass* Class : Classes)
    {
        // A class that already has a default object keeps it.
        if (Class->ClassDefaultObject == nullptr)
        {
            Class->CreateDefaultObject();
        }
    }
}

bool HasPendingCompiledInRegistrations()
{
    // Only the Head of the pending list is checked, not its Names map, and the class record queue
    // is not checked at all.
    return PendingRegistrants().Head != nullptr || ClassBuilderQueue().Num() != 0 || StructBuilderQueue().Num() != 0 ||
           EnumBuilderQueue().Num() != 0;
}

void ProcessCompiledInRegistrations()
{
    // Class records are drained once; the loop then repeats the three steps until a whole pass
    // leaves every checked queue empty, since each step may queue work for the others.
    RegisterQueuedClasses();
    while (HasPendingCompiledInRegistrations())
    {
        ProcessPendingRegistrants();
        BuildQueuedEnumsAndStructs();
        BuildQueuedClassesAndDefaults();
    }
}

void TickObjectSystem(float DeltaTime, bool bUseFullTimeLimit, float AsyncLoadingTime)
{
    (void)DeltaTime;
    RunAsyncLoadingSlice(true, bUseFullTimeLimit, AsyncLoadingTime);
    // Duplicates recorded by StoreNativeHandler stop the program here, on the first tick after
    // they were registered.
    if (DuplicateNativeOpcode != 0)
    {
        VT_FATAL_ERROR(TEXT("Duplicate native registered: %i"), DuplicateNativeOpcode);
    }
    if (DuplicateNativeCast != 0)
    {
        VT_FATAL_ERROR(TEXT("Duplicate cast registered: %i"), DuplicateNativeCast);
    }
}

// ---- the class family ----

void MakeStaticClass(const TCHAR* PackageName, const TCHAR* Name, UClass*& ReturnClass, void (*RegisterNativesFunc)(),
                     uint32 Size, uint32 ClassFlags, uint64 CastFlags, const TCHAR* ConfigName,
                     void (*ClassConstructor)(const FObjectInitializer&),
                     void (*AddReferencedObjects)(UObject*, FReferenceCollector&), UClass* (*WithinClassGetter)(),
                     UClass* (*SuperClassGetter)())
{
    // Memory for the class comes from GObjectMemoryAllocator, and the UClass is built into it in
    // place.
    void* Memory = GObjectMemoryAllocator.Allocate(sizeof(UClass), alignof(UClass), true);
    const EObjectFlags ClassObjectFlags = RF_Public | RF_Standalone | RF_Native | RF_Transient | RF_RootSet;
    UClass* NewClass = ::new (Memory) UClass(EC_StaticConstructor, FName(Name), Size, ClassFlags, CastFlags, ConfigName,
                                             ClassObjectFlags, ClassConstructor, AddReferencedObjects);
    // Cached before any other class is asked for, so that cycles through accessors end here.
    ReturnClass = NewClass;

    UClass* WithinClass = WithinClassGetter();
    UClass* SuperClass = SuperClassGetter();

    // A class whose super getter returns the class itself gets no super, which ends the chain at
    // its root.
    NewClass->SetSuperStruct(SuperClass == NewClass ? nullptr : SuperClass);
    NewClass->ClassWithin = WithinClass;
    NewClass->RegisterDependencies();
    // Naming, package and table index are deferred: the class only joins the pending FIFO here,
    // and its natives are registered after that.
    NewClass->QueueRegistration(PackageName, Name);

    RegisterNativesFunc();
}

UPackage* BuildCompiledInPackage(const TCHAR* PackageName)
{
    const FName Name(PackageName);
    // A package is flagged and given its GUID once; later calls return the cached pointer.
    if (UPackage** Cached = CompiledInPackages().Find(Name))
    {
        return *Cached;
    }
    UPackage* Package = static_cast<UPackage*>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, Name, true));
    if (Package == nullptr)
    {
        // The package must already exist; a missing one is fatal rather than created.
        VT_FATAL_ERROR(TEXT("Compiled-in package %s does not exist"), PackageName);
    }
    Package->SetPackageFlags(PackageFlag_CompiledIn);
    // A fixed value per package name, the same in every build.
    Package->SetGuid(FGuid(HashPackageName(PackageName, 2166136261u), HashPackageName(PackageName, 0x9E3779B9u),
                           HashPackageName(PackageName, 0x85EBCA6Bu), HashPackageName(PackageName, 0xC2B2AE35u)));
    CompiledInPackages().Add(Name, Package);
    return Package;
}

const FClassDeclarations* FindClassDeclarations(const UClass* Class)
{
    // Null for a class that never went through FinishGeneratedClassBuild.
    const FClassDeclarations* const* Found = ClassDeclarationsByClass().Find(Class);
    return Found != nullptr ? *Found : nullptr;
}

const FPropertyDeclaration* FClassDeclarations::FindProperty(const ANSICHAR* PropertyName) const
{
    // A linear scan with an exact, case-sensitive strcmp; the first match wins, and null means
    // none; FindFunction and FindParameter scan the same way.
    for (const FPropertyDeclaration& Property : Properties)
    {
        if (std::strcmp(Property.Name, PropertyName) == 0)
        {
            return &Property;
        }
    }
    return nullptr;
}

const FFunctionDeclaration* FClassDeclarations::FindFunction(const ANSICHAR* FunctionName) const
{
    for (const FFunctionDeclaration* Function : Functions)
    {
        if (std::strcmp(Function->Name, FunctionName) == 0)
        {
            return Function;
        }
    }
    return nullptr;
}

const FParameterDeclaration* FFunctionDeclaration::FindParameter(const ANSICHAR* ParameterName) const
{
    for (const FParameterDeclaration& Parameter : Parameters)
    {
        if (std::strcmp(Parameter.Name, ParameterName) == 0)
        {
            return &Parameter;
        }
    }
    return nullptr;
}

void FFunctionDeclaration::InitializeParameterBlock(void* Block) const
{
    // The whole block is zeroed first, so bytes between parameters read as zero, and then each
    // parameter is constructed at its offset; Block must span ParameterBlockSize bytes.
    FMemory::Memzero(Block, SIZE_T(ParameterBlockSize));
    for (const FParameterDeclaration& Parameter : Parameters)
    {
        Parameter.Type->ConstructValue(static_cast<uint8*>(Block) + Parameter.Offset);
    }
}

void FFunctionDeclaration::DestroyParameterBlock(void* Block) const
{
    // Each parameter is destroyed in place; the block's memory stays with the caller.
    for (const FParameterDeclaration& Parameter : Parameters)
    {
        Parameter.Type->DestroyValue(static_cast<uint8*>(Block) + Parameter.Offset);
    }
}

namespace VtReflection
{
void RefuseObjectDelete()
{
    VT_FATAL_ERROR(TEXT("Objects are destroyed by the object system, never deleted"));
}

void ReportAbstractConstruction(UClass* Class)
{
    VT_FATAL_ERROR(TEXT("Cannot construct an object of %s: its C++ class is abstract"),
                   Class != nullptr ? *Class->GetName() : TEXT("None"));
}

// The reference reporter for classes with nothing extra to report; it does nothing.
void AddNoReferencedObjects(UObject* Object, FReferenceCollector& Collector)
{
    (void)Object;
    (void)Collector;
}

void LayOutParameterBlock(FFunctionDeclaration& Declaration, const ANSICHAR* const* Names)
{
    static const ANSICHAR* const DefaultNames[16] = {"Param0",  "Param1",  "Param2",  "Param3", "Param4",  "Param5",
                                                     "Param6",  "Param7",  "Param8",  "Param9", "Param10", "Param11",
                                                     "Param12", "Param13", "Param14", "Param15"};
    int32 Offset = 0;
    int32 Alignment = 1;
    int32 ArgumentIndex = 0;
    for (FParameterDeclaration& Parameter : Declaration.Parameters)
    {
        const int32 ParameterAlignment = int32(Parameter.Type->Alignment);
        // Offset rounds up to the parameter's alignment: after a 1-byte parameter at 0, a 4-byte
        // one aligned to 4 lands at 4, and the next offset is 8.
        Offset = (Offset + ParameterAlignment - 1) / ParameterAlignment * ParameterAlignment;
        Alignment = ParameterAlignment > Alignment ? ParameterAlignment : Alignment;
        Parameter.Offset = Offset;
        Offset += int32(Parameter.Type->ElementSize);
        // The return parameter takes no name from Names and uses no argument index, so the names
        // line up with the real arguments only.
        if ((Parameter.PropertyFlags & CPF_ReturnParm) != 0)
        {
            Declaration.ReturnValueOffset = uint16(Parameter.Offset);
        }
        else
        {
            Parameter.Name = Names != nullptr ? Names[ArgumentIndex] : DefaultNames[ArgumentIndex];
            ++ArgumentIndex;
        }
    }
    Declaration.ParameterBlockSize = Offset;
    Declaration.ParameterBlockAlignment = Alignment;
}

void* AllocateForClass(UClass* Class, UObject* Outer, FName Name, uint32 Flags)
{
    return AllocateObject(Class, Outer, Name, Flags);
}

bool BeginGeneratedClassBuild(UClass* Class, uint32 GeneratedFlags)
{
    // An already constructed class is not built again, and the caller is told so by false.
    if (Class->HasAnyClassFlags(CLASS_Constructed))
    {
        return false;
    }
    // Registration is completed first, so the class has its name, package and index before
    // anything is added to it.
    ForceRegistration(Class);
    Class->ClassFlags |= GeneratedFlags;
    return true;
}

void FinishGeneratedClassBuild(UClass* Class, const FClassDeclarations& Declarations)
{
    // Declarations are recorded before functions and properties are made from them, and then the
    // class is linked.
    ClassDeclarationsByClass().Add(Class, &Declarations);
    CreateFunctionsFromDeclarations(Class, Declarations.Functions);
    CreatePropertiesFromDeclarations(Class, Declarations.Properties);
    Class->StaticLink(false);
}

void BeginIntrinsicClassBuild(UClass* Class)
{
    ForceRegistration(Class);
}

void FinishIntrinsicClassBuild(UClass* Class)
{
    Class->StaticLink(false);
}
} // namespace VtReflection
