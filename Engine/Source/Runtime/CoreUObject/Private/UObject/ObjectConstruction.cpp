// Object construction: naming, allocation in place or anew, the initializer's finishing
// steps, default subobjects with their class overrides, and archetype lookup.
//
// The process-wide state (constructing count, current object, restore-after-overwrite
// snapshot) belongs to the game thread and takes no lock; only the initializer stack is
// per thread.
#include "UObject/ObjectInitializer.h"

#include "HAL/Memory.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectArchives.h"
#include "UObject/ObjectFlags.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/SubobjectInstanceGraph.h"
#include "UObject/AsyncLoading.h"
#include "UObject/UObjectAllocator.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <new>

// Counts the FObjectInitializer objects that are alive. Each constructor raises it and
// FinishConstruction lowers it. Get, CreateDefaultSubobject and CheckNotCurrentlyConstructing
// treat zero as being outside any construction.
std::atomic<int32> ConstructingObjectCount{0};
// Object of the innermost initializer, or null for one made without an object. Each initializer
// saves the previous value and restores it in FinishConstruction, so nested constructions unwind
// like a stack.
UObject* CurrentConstructedObject = nullptr;
// When false, overwriting an object whose destruction cannot finish at once is fatal. When true,
// the thread yields in a loop until the destruction can finish.
bool GAllowObjectOverwriteWait = false;

namespace
{
constexpr uint32 PropagateToSubobjectsMask = 0x69;     // public, transactional, archetype, transient
constexpr uint32 DefaultObjectKeepMask = 0x00FFCFFF;   // no post-load flags, no bits 24 to 31
// Flags that an overwritten object hands on to whatever is allocated at its name.
constexpr uint32 OverwriteKeptFlags = RF_Native | RF_RootSet;

// Passing this as Parent to MakeUniqueObjectName makes the name check a search by string across
// all packages.
UObject* const AnyPackageMarker = ANY_PACKAGE;

// A class whose native constructor initialises every property.
bool IsNativelyConstructed(const UClass* Class)
{
    // Such classes need no property initialisation after allocation; CopyPropertiesFromDefaults
    // and CreateDefaultSubobject rely on this.
    return Class->HasAnyClassFlags(CLASS_Native | CLASS_Intrinsic);
}

// Text of Name without its "_N" suffix.
FString PlainNameText(FName Name)
{
    FString Text = Name.ToString();
    // Name numbers are stored one above the suffix that is shown. For example, a name with number
    // 3 shows as "Door_2"; the suffix "_2" has length 2, so the text becomes "Door". Number 0
    // means there is no suffix.
    if (Name.GetNumber() != 0)
    {
        const FString Suffix = FString::Printf(TEXT("_%d"), Name.GetNumber() - 1);
        Text = Text.Left(Text.Len() - Suffix.Len());
    }
    return Text;
}

void CheckSubobjectClassLegal(FName SubobjectName, UClass* OverrideClass, UClass* BaseClass)
{
    // There is nothing to check when the subobject is suppressed or no base class was given.
    if (OverrideClass == nullptr || BaseClass == nullptr)
    {
        return;
    }
    if (!OverrideClass->IsChildOf(BaseClass))
    {
        VT_FATAL_ERROR(TEXT("%s is not a legal override for component %s because it does not derive from %s."),
                       *OverrideClass->GetFullName(), *SubobjectName.ToString(), *BaseClass->GetFullName());
    }
}
} // namespace

// ---------------------------------------------------------------------------------------
// Subobject class overrides

int32 FSubobjectClassOverrides::Find(FName Name) const
{
    // Linear search. Add keeps one entry per name, so the first match is the only one.
    for (int32 Index = 0; Index < Overrides.Num(); ++Index)
    {
        if (Overrides[Index].Name == Name)
        {
            return Index;
        }
    }
    return INDEX_NONE;
}

void FSubobjectClassOverrides::Add(FName Name, UClass* Class, const FObjectInitializer& ObjectInitializer)
{
    (void)ObjectInitializer;
    const int32 Index = Find(Name);
    // A later suppression (nullptr) after a class is ignored, and so is any registration after a
    // suppression, with no check in either case.
    if (Index == INDEX_NONE)
    {
        Overrides.Add(FOverride{Name, Class});
    }
    else if (Overrides[Index].Class != nullptr && Class != nullptr)
    {
        // The first registration stays; a later one must be a base of it.
        CheckSubobjectClassLegal(Name, Overrides[Index].Class, Class);
    }
}

UClass* FSubobjectClassOverrides::Get(FName Name, UClass* ReturnType, UClass* ClassToCreateByDefault,
                                      const FObjectInitializer& ObjectInitializer) const
{
    (void)ObjectInitializer;
    // Returns the default class when nothing was registered, nullptr for a suppressed name, and
    // otherwise the override, which must derive from ReturnType.
    const int32 Index = Find(Name);
    if (Index == INDEX_NONE)
    {
        return ClassToCreateByDefault;
    }
    UClass* OverrideClass = Overrides[Index].Class;
    if (OverrideClass == nullptr)
    {
        return nullptr;
    }
    CheckSubobjectClassLegal(Name, OverrideClass, ReturnType);
    return OverrideClass;
}

// ---------------------------------------------------------------------------------------
// FObjectInitializer

FObjectInitializer::FObjectInitializer()
    : Object(nullptr)
    , Archetype(nullptr)
    , bTransientsFromClassDefault(false)
    , bInitPropertiesFromArchetype(true)
    , bSubobjectSetupAllowed(true)
    , InstancingGraph(nullptr)
    , PreviousConstructedObject(CurrentConstructedObject)
{
    // Object stays null until the UObject base constructor finds this initializer on top of the
    // thread's stack and sets it through SetObjectFromBaseConstructor.
    ++ConstructingObjectCount;
    CurrentConstructedObject = nullptr;
    GetTlsObjectInitializers().Push(this);
}

FObjectInitializer::FObjectInitializer(UObject* InObject, UObject* InArchetype, bool bInCopyTransientsFromClassDefaults,
                                       bool bInShouldInitializePropsFromArchetype,
                                       FSubobjectInstanceGraph* InInstanceGraph)
    : Object(InObject)
    , Archetype(InArchetype)
    , bTransientsFromClassDefault(bInCopyTransientsFromClassDefaults)
    , bInitPropertiesFromArchetype(bInShouldInitializePropsFromArchetype)
    , bSubobjectSetupAllowed(true)
    , InstancingGraph(InInstanceGraph)
    , PreviousConstructedObject(CurrentConstructedObject)
{
    ++ConstructingObjectCount;
    // This object becomes the one CheckNotCurrentlyConstructing guards, until FinishConstruction
    // restores the previous one.
    CurrentConstructedObject = InObject;
    GetTlsObjectInitializers().Push(this);
}

FObjectInitializer::~FObjectInitializer()
{
    // Leaving the initializer's scope finishes construction, so this must run only after the class
    // constructor has returned.
    FinishConstruction();
}

FObjectInitializer& FObjectInitializer::Get()
{
    // The count spans all threads while the stack is per thread, which is why both checks are
    // made.
    if (ConstructingObjectCount <= 0)
    {
        VT_FATAL_ERROR(TEXT("FObjectInitializer::Get() can only be used inside of UObject-derived class constructor."));
    }
    TArray<FObjectInitializer*>& Stack = GetTlsObjectInitializers();
    if (Stack.Num() == 0 || Stack.Last() == nullptr)
    {
        VT_FATAL_ERROR(TEXT("Tried to get the current ObjectInitializer, but none is set. Please use NewObject or "
                            "NewNamedObject to construct new UObject-derived classes."));
    }
    return *Stack.Last();
}

void FObjectInitializer::SetObjectFromBaseConstructor(UObject* InObject) const
{
    // Runs inside the UObject base constructor. After this, any OverrideSubobjectClass or
    // DoNotCreateDefaultSubobject call, such as one from a derived constructor's body, is fatal.
    Object = InObject;
    bSubobjectSetupAllowed = false;
}

void FObjectInitializer::CheckSubobjectSetupAllowed(FName SubobjectName) const
{
    if (!bSubobjectSetupAllowed)
    {
        VT_FATAL_ERROR(TEXT("%s.%s: Subobject class setup is only allowed in base class constructor call (in the "
                            "initialization list)"),
                       Object ? *Object->GetFullName() : TEXT("NULL"), *SubobjectName.ToString());
    }
}

const FObjectInitializer& FObjectInitializer::OverrideSubobjectClass(FName SubobjectName, UClass* Class) const
{
    // Returns *this so that calls can be chained inside the argument of a base constructor call.
    CheckSubobjectSetupAllowed(SubobjectName);
    SubobjectClassOverrides.Add(SubobjectName, Class, *this);
    return *this;
}

const FObjectInitializer& FObjectInitializer::DoNotCreateDefaultSubobject(FName SubobjectName) const
{
    CheckSubobjectSetupAllowed(SubobjectName);
    // A nullptr class records the name as suppressed; CreateDefaultSubobject then returns nullptr
    // unless the subobject is required.
    SubobjectClassOverrides.Add(SubobjectName, nullptr, *this);
    return *this;
}

void FObjectInitializer::AddSubobjectInit(UObject* Subobject, UObject* Template) const
{
    // Recorded pairs are applied in FinishConstruction, after the outer object's own properties
    // have been copied.
    SubobjectInits.Add(FSubobjectInit{Subobject, Template});
}

UObject* FObjectInitializer::CreateDefaultSubobject(UObject* Outer, FName SubobjectName, UClass* ReturnType,
                                                    UClass* ClassToCreateByDefault, bool bIsRequired, bool bAbstract,
                                                    bool bIsTransient) const
{
    if (SubobjectName == NAME_None)
    {
        VT_FATAL_ERROR(TEXT("Illegal default subobject name: %s"), *SubobjectName.ToString());
    }

    UClass* Class = SubobjectClassOverrides.Get(SubobjectName, ReturnType, ClassToCreateByDefault, *this);
    if (Class == nullptr)
    {
        // A suppressed required subobject is still made, with its default class.
        if (!bIsRequired || ClassToCreateByDefault == nullptr)
        {
            return nullptr;
        }
        Class = ClassToCreateByDefault;
    }
    // bAbstract asks for nullptr in place of constructing an abstract class.
    if (bAbstract && Class->HasAnyClassFlags(CLASS_Abstract))
    {
        return nullptr;
    }

    UObject* Template = Class->GetDefaultObject();
    // Only the outer's flags inside PropagateToSubobjectsMask pass on. The subobject's own
    // initializer is created and finished inside this call, so the subobject is complete before
    // its outer's construction continues. RF_DefaultSubobject is set only after that.
    UObject* Result = StaticConstructObject(Class, Outer, SubobjectName,
                                            uint32(Outer->GetFlags()) & PropagateToSubobjectsMask, nullptr, false,
                                            nullptr);

    // Transient subobjects skip the search for an inherited template and keep only the values
    // their own construction gave them.
    if (!bIsTransient)
    {
        UObject* OuterArchetype =
            LookUpArchetype(Outer->GetClass(), Outer->GetOuter(), Outer->GetFName(), uint32(Outer->GetFlags()));
        UClass* OuterArchetypeClass = OuterArchetype ? OuterArchetype->GetClass() : nullptr;
        // Only an outer archetype whose class is not natively constructed is searched. A
        // same-named default subobject of its default object is recorded if it is of ReturnType
        // and is not merely the class default, and FinishConstruction then copies its values in.
        if (OuterArchetypeClass != nullptr && !IsNativelyConstructed(OuterArchetypeClass))
        {
            UObject* Inherited = FindDefaultSubobjectByName(OuterArchetypeClass, SubobjectName);
            if (Inherited != nullptr && Inherited->IsA(ReturnType) && Inherited != Template)
            {
                AddSubobjectInit(Result, Inherited);
            }
        }
    }

    Result->SetFlags(RF_DefaultSubobject);
    return Result;
}

bool FObjectInitializer::InitRecordedSubobjects(bool bAllowInstancing)
{
    bool bNeedSubobjectInstancing = false;
    for (const FSubobjectInit& Init : SubobjectInits)
    {
        // Copies using the template's class, with no transient copying.
        CopyPropertiesFromDefaults(Init.Subobject, Init.Template->GetClass(), Init.Template, false);
        // Subobjects still awaiting load are left to the loader; any other one asks for
        // instancing.
        if (bAllowInstancing && !Init.Subobject->HasAnyFlags(RF_NeedLoad))
        {
            bNeedSubobjectInstancing = true;
        }
    }
    return bNeedSubobjectInstancing;
}

void FObjectInitializer::FinishConstruction()
{
    TArray<FObjectInitializer*>& Stack = GetTlsObjectInitializers();
    // Initializers on a thread must finish in the reverse order of their creation, and a mismatch
    // fails the check.
    VT_CHECK(Stack.Num() > 0 && Stack.Last() == this);
    Stack.Pop();
    --ConstructingObjectCount;
    CurrentConstructedObject = PreviousConstructedObject;

    // A default initializer whose class constructor never ran has nothing to finish.
    if (Object == nullptr)
    {
        SubobjectClassOverrides.Empty();
        SubobjectInits.Empty();
        return;
    }

    const bool bIsDefaultObject = Object->HasAnyFlags(RF_ClassDefaultObject);
    UClass* Class = Object->GetClass();

    // Without an explicit archetype the class default object is used, except for UObject itself.
    if (Class != UObject::StaticClass() && Archetype == nullptr && Class->GetClass() != nullptr)
    {
        Archetype = Class->GetDefaultObject();
    }

    if (bInitPropertiesFromArchetype)
    {
        UClass* BaseClass = Class;
        // For a default object BaseClass is the super class. It bounds the copy to the super
        // class's properties and names the default object used when there is no archetype.
        if (bIsDefaultObject && Class->GetSuperClass() != nullptr)
        {
            BaseClass = Class->GetSuperClass();
        }
        UObject* Defaults = Archetype ? Archetype : BaseClass->GetDefaultObject(false);
        CopyPropertiesFromDefaults(Object, BaseClass, Defaults, bTransientsFromClassDefault);
    }

    // A missing graph means instancing is allowed.
    const bool bAllowInstancing = InstancingGraph == nullptr || InstancingGraph->InstancingAllowed;
    const bool bNeedSubobjectInstancing = InitRecordedSubobjects(bAllowInstancing);

    bool bInstanced = false;
    // Objects awaiting load skip config and instancing here.
    if (!Object->HasAnyFlags(RF_NeedLoad))
    {
        if (bIsDefaultObject || Class->HasAnyClassFlags(CLASS_PerObjectConfig))
        {
            // Default objects read their parent sections first. Per-object-config instances load
            // their own section and file.
            Object->LoadConfig(nullptr, nullptr, bIsDefaultObject ? CONFIGLOAD_ReadParentSections : CONFIGLOAD_None,
                               nullptr);
        }
        // Instancing runs only for classes with instanced references. For a default object it also
        // needs bInitPropertiesFromArchetype. It further needs either no default object yet, an
        // archetype other than the class default, or a class generated from an asset.
        if (bAllowInstancing && (!bIsDefaultObject || bInitPropertiesFromArchetype) &&
            Class->HasAnyClassFlags(CLASS_HasInstancedReference) &&
            (Class->ClassDefaultObject == nullptr || Archetype != Class->ClassDefaultObject ||
             Class->HasAnyClassFlags(CLASS_GeneratedFromAsset)))
        {
            InstanceInitializerSubobjects(*this, true, bNeedSubobjectInstancing);
            bInstanced = true;
        }
    }
    // Recorded subobjects still get instanced when the outer object was not.
    if (!bInstanced && bNeedSubobjectInstancing)
    {
        InstanceInitializerSubobjects(*this, false, true);
    }

    // PostInitProperties runs last, after config and instancing, and also runs for objects
    // awaiting load.
    Object->PostInitProperties();

    SubobjectClassOverrides.Empty();
    SubobjectInits.Empty();
}

namespace
{
    // Copies one property's complete value between two containers; plain data is moved as
    // bytes, everything else through the property's own copy.
    // Whether Source holds Property: a template of another class (an actor spawned with a
    // foreign template, say) has only the properties of the classes it shares with the object.
    bool SourceHasProperty(const UProperty* Property, const UObject* Source)
    {
        // A property whose outer is not a class counts as present in every source.
        const UClass* OwnerClass = Cast<UClass>(Property->GetOuter());
        return OwnerClass == nullptr || Source->GetClass()->IsChildOf(OwnerClass);
    }

    void CopyPropertyValue(const UProperty* Property, void* DestContainer, const void* SrcContainer)
    {
        void* Dest = Property->ContainerPtrToValuePtr<void>(DestContainer);
        const void* Src = Property->ContainerPtrToValuePtr<void>(SrcContainer);
        // Copying a value onto itself, as when the defaults are the object itself, is skipped.
        if (Dest == Src)
        {
            return;
        }
        if (Property->HasAnyPropertyFlags(CPF_IsPlainOldData))
        {
            FMemory::Memcpy(Dest, Src, static_cast<SIZE_T>(Property->GetSize()));
        }
        else
        {
            Property->CopyCompleteValue(Dest, Src);
        }
    }
}

void FObjectInitializer::CopyPropertiesFromDefaults(UObject* Object, UClass* DefaultsClass, UObject* DefaultData,
                                                    bool bCopyTransients)
{
    UClass* ObjectClass = Object->GetClass();
    // Properties of classes that are not natively constructed are initialised here, because no
    // native constructor set them.
    bool bNeedInitialize = !IsNativelyConstructed(ObjectClass);
    // Objects awaiting load never copy transients.
    if (Object->HasAnyFlags(RF_NeedLoad))
    {
        bCopyTransients = false;
    }

    // Natively constructed objects copying from their own class: the native constructor has
    // set every value, so only the post-construct chain needs the default object's values.
    if (!bNeedInitialize && !bCopyTransients && DefaultsClass == ObjectClass)
    {
        if (DefaultData == nullptr)
        {
            return;
        }
        // Copying from any other source, such as an archetype instance, walks and copies the full
        // property chain instead of the post-construct chain.
        const bool bFromClassDefault = DefaultData == ObjectClass->ClassDefaultObject;
        for (UProperty* Property = bFromClassDefault ? ObjectClass->PostConstructChain : ObjectClass->PropertyChain;
             Property != nullptr;
             Property = bFromClassDefault ? Property->NextInPostConstructChain : Property->NextInPropertyChain)
        {
            if (SourceHasProperty(Property, DefaultData))
            {
                CopyPropertyValue(Property, Object, DefaultData);
            }
        }
        return;
    }

    // Transient properties come from DefaultsClass's default object, not from DefaultData.
    UObject* ClassDefaults = bCopyTransients && DefaultsClass != nullptr ? DefaultsClass->GetDefaultObject() : nullptr;
    for (UProperty* Property = ObjectClass->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        // Initialisation stops for good at the first property owned by a natively constructed
        // class. CPF_ZeroConstructor properties keep the zeroed memory from allocation.
        if (bNeedInitialize)
        {
            UClass* OwnerClass = Cast<UClass>(Property->GetOuter());
            if (OwnerClass != nullptr && IsNativelyConstructed(OwnerClass))
            {
                bNeedInitialize = false;
            }
            else if (!Property->HasAnyPropertyFlags(CPF_ZeroConstructor))
            {
                Property->InitializeValue(Property->ContainerPtrToValuePtr<void>(Object));
            }
        }
        // With bCopyTransients, a transient property is never taken from DefaultData, even when no
        // class default exists.
        if (bCopyTransients && Property->HasAnyPropertyFlags(CPF_Transient | CPF_DuplicateTransient | CPF_NonPIEDuplicateTransient))
        {
            if (ClassDefaults != nullptr)
            {
                CopyPropertyValue(Property, Object, ClassDefaults);
            }
        }
        else if (DefaultData != nullptr && SourceHasProperty(Property, DefaultData) &&
                 (DefaultsClass == nullptr || Property->Offset + Property->GetSize() <= DefaultsClass->GetPropertiesSize()))
        {
            // The size bound keeps reads inside a smaller class's layout. For example, a property
            // at offset 120 with size 8 is copied only if DefaultsClass's properties size is at
            // least 128.
            CopyPropertyValue(Property, Object, DefaultData);
        }
    }
}

void InstanceInitializerSubobjects(const FObjectInitializer& ObjectInitializer, bool bNeedInstancing,
                                   bool bNeedSubobjectInstancing)
{
    // Used when the initializer carries no graph, and it lasts only for this call.
    FSubobjectInstanceGraph LocalGraph(false);
    FSubobjectInstanceGraph* Graph = ObjectInitializer.GetInstancingGraph();
    if (Graph == nullptr)
    {
        Graph = &LocalGraph;
    }

    UObject* Object = ObjectInitializer.GetObj();
    const TInlineArray<FObjectInitializer::FSubobjectInit, 8>& Inits = ObjectInitializer.GetSubobjectInits();
    // The object and every recorded subobject are registered with the graph before any instancing.
    Graph->AddObject(Object);
    for (int32 Index = 0; Index < Inits.Num(); ++Index)
    {
        Graph->AddObject(Inits[Index].Subobject);
    }

    if (bNeedInstancing)
    {
        InstanceSubobjectsOfObject(Object, Graph);
    }
    if (bNeedSubobjectInstancing)
    {
        for (int32 Index = 0; Index < Inits.Num(); ++Index)
        {
            UObject* Subobject = Inits[Index].Subobject;
            UObject* Template = Inits[Index].Template;
            // Each recorded subobject has its struct subobjects instanced against its template,
            // except subobjects still awaiting load.
            if (!Subobject->HasAnyFlags(RF_NeedLoad))
            {
                InstanceStructSubobjects(Subobject->GetClass(), Subobject, Template,
                                         Template != nullptr ? Template->GetClass() : nullptr, Subobject, Graph);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Naming

FName MakeUniqueObjectName(UObject* Parent, UClass* Class, FName BaseName)
{
    VT_CHECK(Class != nullptr);
    // A None base name takes the class name.
    if (BaseName == NAME_None)
    {
        BaseName = Class->GetFName();
    }

    FString BaseText;
    if (BaseName == FName(NAME_Package))
    {
        // Packages are named Untitled; without a parent, the name becomes a path under /Temp.
        BaseText = Parent == nullptr ? FString::Printf(TEXT("/Temp/%s"), *FName(NAME_Untitled).ToString())
                                     : FName(NAME_Untitled).ToString();
    }
    else
    {
        BaseText = PlainNameText(BaseName);
    }

    for (;;)
    {
        // The counter belongs to the class, is shared by every parent and is never reset, so each
        // attempt takes the next number until no object of that name exists under Parent. For
        // example, class Door with counter 4 first tries number 5, which shows as "Door_4".
        const FName Candidate(*BaseText, ++Class->UniqueNameCounter);
        const UObject* Existing = Parent == AnyPackageMarker
                                      ? StaticFindObject(nullptr, AnyPackageMarker, *Candidate.ToString())
                                      : StaticFindObjectFast(nullptr, Parent, Candidate);
        if (Existing == nullptr)
        {
            return Candidate;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Allocation and construction

UObject* StaticAllocateObject(UClass* InClass, UObject* InOuter, FName InName, uint32 InFlags,
                              bool bCanRecycleSubobjects, bool* bOutRecycled)
{
    VT_CHECK(InClass != nullptr);
    const bool bCreatingDefaultObject = (InFlags & RF_ClassDefaultObject) != 0;
    if (bCreatingDefaultObject)
    {
        // A default object always takes its class's default object name, whatever name was passed.
        InName = InClass->GetDefaultObjectName();
        InFlags &= DefaultObjectKeepMask;
    }

    UObject* Obj = nullptr;
    if (InName == NAME_None)
    {
        // A generated name needs no lookup for an existing object.
        InName = MakeUniqueObjectName(InOuter, InClass);
    }
    else
    {
        Obj = FindObjectFastInternal(nullptr, InOuter, InName);
        // An existing object of InClass or a class derived from it may be reused or overwritten;
        // an existing object of any other class is fatal.
        if (Obj != nullptr && !Obj->GetClass()->IsChildOf(InClass))
        {
            VT_FATAL_ERROR(TEXT("Objects have the same fully qualified name but different paths.\n\tNew Object: %s "
                                "%s.%s\n\tExisting Object: %s"),
                           *InClass->GetName(), InOuter ? *InOuter->GetPathName() : TEXT(""),
                           *InName.ToString(), *Obj->GetFullName());
        }
    }

    bool bRecycled = false;
    void* Memory = nullptr;
    // Heap memory comes zeroed; pool memory and memory reused in place are zeroed below.
    bool bMemoryZeroed = false;
    if (Obj == nullptr)
    {
        // Alignment is at least 4 bytes.
        const int32 Alignment = InClass->GetMinAlignment() > 4 ? InClass->GetMinAlignment() : 4;
        Memory = GObjectMemoryAllocator.Allocate(SIZE_T(InClass->GetPropertiesSize()), SIZE_T(Alignment),
                                                 GIsInitialLoad, &bMemoryZeroed);
    }
    else
    {
        InFlags |= uint32(Obj->GetFlags()) & OverwriteKeptFlags;
        if (bCreatingDefaultObject)
        {
            // A default object is reused in place. Its flags become the union of its old and new
            // flags within DefaultObjectKeepMask, and StaticConstructObject does not run its
            // constructor again.
            const uint32 NewFlags = (uint32(Obj->GetFlags()) | InFlags) & DefaultObjectKeepMask;
            Obj->ClearFlags(RF_AllFlags);
            Obj->SetFlags(EObjectFlags(NewFlags));
            bRecycled = true;
        }
        else if (bCanRecycleSubobjects && IsConstructedAsSubobject(Obj))
        {
            // Subobject recycling keeps both the object and its memory.
            bRecycled = true;
        }
        else
        {
            // Any other existing object is destroyed, with a wait if its resources are not ready.
            // Its destructor then runs, and its memory holds the new object at the same address.
            if (!Obj->HasAnyFlags(RF_FinishDestroyed))
            {
                const FString FullName = Obj->GetFullName();
                Obj->ConditionalBeginDestroy();
                while (!Obj->IsReadyForFinishDestroy())
                {
                    if (!GAllowObjectOverwriteWait)
                    {
                        VT_FATAL_ERROR(TEXT("Gamethread hitch waiting for resource cleanup on a UObject (%s) "
                                            "overwrite. Fix the higher level code so that this does not happen."),
                                       *FullName);
                    }
                    FPlatformProcess::SleepSeconds(0.0f);
                }
                Obj->ConditionalFinishDestroy();
            }
            Obj->~UObject();
            Memory = Obj;
            Obj = nullptr;
        }
    }

    // Instances of transient classes become transient, except archetypes and default objects.
    if (!bCreatingDefaultObject && InClass->HasAnyClassFlags(CLASS_Transient) && !(InFlags & RF_ArchetypeObject))
    {
        InFlags |= RF_Transient;
    }

    if (bRecycled)
    {
        // A recycled object only gains flags; its properties are left as they were.
        Obj->SetFlags(EObjectFlags(InFlags));
    }
    else
    {
        if (!bMemoryZeroed)
        {
            // The zeroed memory is what CPF_ZeroConstructor properties rely on, since
            // CopyPropertiesFromDefaults never initialises them.
            FMemory::Memzero(Memory, SIZE_T(InClass->GetPropertiesSize()));
        }
        // Only the UObjectBase part is constructed here; the class constructor that
        // StaticConstructObject runs builds the rest in the same memory.
        new (Memory) UObjectBase(InClass, EObjectFlags(InFlags), InOuter, InName);
        Obj = static_cast<UObject*>(static_cast<UObjectBase*>(Memory));
    }

    if (GIsAsyncLoading)
    {
        NoteObjectCreatedWhileAsyncLoading(Obj, bRecycled);
    }

    if (bOutRecycled)
    {
        *bOutRecycled = bRecycled;
    }
    return Obj;
}

UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, uint32 Flags, UObject* Template,
                               bool bCopyTransientsFromClassDefaults, FSubobjectInstanceGraph* InstanceGraph)
{
    VT_CHECK(Class != nullptr);
    // Recycling is offered only to natively constructed classes, and only when no template was
    // given or the template is the archetype that the name would resolve to anyway.
    const bool bCanRecycle =
        IsNativelyConstructed(Class) &&
        (Template == nullptr || (Name != NAME_None && Template == LookUpArchetype(Class, Outer, Name, Flags)));

    bool bRecycled = false;
    UObject* Result = StaticAllocateObject(Class, Outer, Name, Flags, bCanRecycle, &bRecycled);
    // A recycled object gets no initializer, so none of FinishConstruction's steps run for it.
    if (!bRecycled)
    {
        if (Class->ClassConstructor == nullptr)
        {
            VT_FATAL_ERROR(TEXT("Can't find ClassConstructor for class %s"), *Class->GetPathName());
        }
        // The initializer lives until the end of this block, so its destructor finishes
        // construction right after the class constructor returns.
        FObjectInitializer ObjectInitializer(Result, Template, bCopyTransientsFromClassDefaults, true, InstanceGraph);
        (*Class->ClassConstructor)(ObjectInitializer);
    }
    return Result;
}

// ---------------------------------------------------------------------------------------
// Archetypes and default subobjects

UObject* LookUpArchetype(UClass* Class, UObject* Outer, FName Name, uint32 Flags)
{
    // A default object's archetype is its super class's default object; the default object of
    // UObject has none.
    if (Flags & RF_ClassDefaultObject)
    {
        UClass* SuperClass = Class->GetSuperClass();
        if (Class == UObject::StaticClass() || SuperClass == nullptr)
        {
            return nullptr;
        }
        return SuperClass->GetDefaultObject();
    }

    // Objects with no outer, or directly inside a package, use their class default.
    if (Outer != nullptr && !Outer->IsA(UPackage::StaticClass()))
    {
        // Recursion up the outer chain finds the same-named object inside the outer's archetype.
        // For example, for C inside B inside A, A's archetype is resolved first, then B's under
        // it, then C's under B's archetype.
        UObject* OuterArchetype =
            LookUpArchetype(Outer->GetClass(), Outer->GetOuter(), Outer->GetFName(), uint32(Outer->GetFlags()));
        // The outer of UObject's own default object has no archetype to search.
        if (OuterArchetype != nullptr)
        {
            if (UObject* Found = StaticFindObjectFast(Class, OuterArchetype, Name))
            {
                return Found;
            }
            // An inheritable template whose outer is a class is also searched for in that class's
            // asset-generated super classes, nearest first, stopping at the first super class not
            // generated from an asset.
            if ((Flags & RF_InheritableTemplate) && Outer->IsA(UClass::StaticClass()))
            {
                for (UClass* SuperClass = static_cast<UClass*>(Outer)->GetSuperClass();
                     SuperClass != nullptr && SuperClass->HasAnyClassFlags(CLASS_GeneratedFromAsset);
                     SuperClass = SuperClass->GetSuperClass())
                {
                    if (UObject* Found = StaticFindObjectFast(Class, SuperClass, Name))
                    {
                        return Found;
                    }
                }
            }
            else if (UObject* Found = OuterArchetype->GetClass()->FindArchetype(Class, Name))
            {
                return Found;
            }
        }
    }

    return Class->GetDefaultObject();
}

bool IsConstructedAsSubobject(const UObject* Object)
{
    UObject* Outer = Object->GetOuter();
    if (Outer == nullptr)
    {
        return false;
    }
    // Everything directly inside a default object counts as a subobject.
    if (Outer->HasAnyFlags(RF_ClassDefaultObject))
    {
        return true;
    }
    UClass* Class = Object->GetClass();
    // Otherwise, an object counts as a subobject when its archetype is something other than its
    // class default.
    return LookUpArchetype(Class, Outer, Object->GetFName(), uint32(Object->GetFlags())) !=
           Class->GetDefaultObject();
}

void GatherDefaultSubobjects(const UObject* Object, TArray<UObject*>& OutSubobjects, bool bIncludeNested)
{
    // Only objects with RF_DefaultSubobject are kept. RemoveAtSwap walking backwards keeps the
    // indices still to visit valid, but it does not keep the order.
    OutSubobjects.Empty();
    CollectObjectsWithOuter(const_cast<UObject*>(Object), OutSubobjects, bIncludeNested);
    for (int32 Index = OutSubobjects.Num() - 1; Index >= 0; --Index)
    {
        if (!OutSubobjects[Index]->HasAnyFlags(RF_DefaultSubobject))
        {
            OutSubobjects.RemoveAtSwap(Index);
        }
    }
}

UObject* FindDefaultSubobjectByName(UClass* Class, FName Name)
{
    // Only the direct default subobjects of the class default object are searched, and the first
    // one with the name is returned.
    UObject* DefaultObject = Class->GetDefaultObject();
    if (DefaultObject == nullptr)
    {
        return nullptr;
    }
    TArray<UObject*> Subobjects;
    GatherDefaultSubobjects(DefaultObject, Subobjects, false);
    for (UObject* Subobject : Subobjects)
    {
        if (Subobject->GetFName() == Name)
        {
            return Subobject;
        }
    }
    return nullptr;
}

void CheckNotCurrentlyConstructing(const UObject* Object, const TCHAR* ErrorMessage)
{
    // Only the innermost construction on the stack is checked; an object further out that is still
    // being constructed passes.
    if (ConstructingObjectCount > 0 && Object != nullptr && Object == CurrentConstructedObject)
    {
        VT_FATAL_ERROR(TEXT("%s"), ErrorMessage);
    }
}

// ---------------------------------------------------------------------------------------
// UObject members that belong to construction

UObject* UObject::GetArchetype() const
{
    // Resolved from the object's current outer, name and flags on every call.
    return LookUpArchetype(GetClass(), GetOuter(), GetFName(), uint32(GetFlags()));
}

UObject* UObject::CreateDefaultSubobject(FName SubobjectName, UClass* ReturnType, UClass* ClassToCreateByDefault,
                                         bool bIsRequired, bool bAbstract, bool bIsTransient)
{
    // Callable only from the constructor of the object whose initializer is innermost on this
    // thread. A subobject's constructor cannot create subobjects for its outer.
    if (ConstructingObjectCount <= 0)
    {
        VT_FATAL_ERROR(TEXT("CreateDefultSubobject can only be used inside of UObject constructors. UObject "
                            "constructing subobjects cannot be created using new or placement new operator."));
    }
    TArray<FObjectInitializer*>& Stack = GetTlsObjectInitializers();
    if (Stack.Num() == 0 || Stack.Last() == nullptr)
    {
        VT_FATAL_ERROR(TEXT("No object initializer found during construction."));
    }
    FObjectInitializer& ObjectInitializer = *Stack.Last();
    if (ObjectInitializer.GetObj() != this)
    {
        VT_FATAL_ERROR(TEXT("Using incorrect object initializer."));
    }
    return ObjectInitializer.CreateDefaultSubobject(this, SubobjectName, ReturnType, ClassToCreateByDefault,
                                                    bIsRequired, bAbstract, bIsTransient);
}

bool UObject::VerifyDefaultSubobjects(bool bForce)
{
    // Returns true without checking unless bForce is set and the object has none of the mask's
    // flags.
    if (HasAnyFlags(EObjectFlags(0x7500)) || !bForce)
    {
        return true;
    }
    return VerifyDefaultSubobjectsInternal();
}

bool UObject::VerifyDefaultSubobjectsInternal()
{
    UClass* Class = GetClass();
    // Functions and the class named EdGraphPin always pass.
    if (Class->HasAnyCastFlag(CASTCLASS_UFunction) || Class->GetFName() == TEXT("EdGraphPin"))
    {
        return true;
    }
    // Default subobjects of other objects are reached through the references the object's
    // properties and its class's reference reporter hold; that pass needs the reference
    // collector of garbage collection, so only the default object's name is checked here.
    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        // A default object passes only if it still has its class's default object name.
        return GetFName() == Class->GetDefaultObjectName();
    }
    return true;
}

UObject::UObject()
{
    TArray<FObjectInitializer*>& Stack = GetTlsObjectInitializers();
    // The innermost initializer on this thread receives this object; without one, construction is
    // fatal.
    if (Stack.Num() == 0 || Stack.Last() == nullptr)
    {
        VT_FATAL_ERROR(TEXT("%s is not being constructed with either NewObject, NewNamedObject or ConstructObject."),
                       *GetName());
    }
    Stack.Last()->SetObjectFromBaseConstructor(this);
}

UObject::UObject(const FObjectInitializer& ObjectInitializer)
{
    // Same as the default constructor, but the initializer is passed in, so the thread's stack is
    // not consulted.
    ObjectInitializer.SetObjectFromBaseConstructor(this);
}
