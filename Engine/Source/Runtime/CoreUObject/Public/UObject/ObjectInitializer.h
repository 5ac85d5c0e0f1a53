// Object construction: the construction context of one object (FObjectInitializer), the
// per-thread stack of those contexts, allocation of object memory with its base fields, and
// the creation entry points NewObject / NewNamedObject / ConstructObject.
//
// A new object is allocated (or an existing object of the same name is reused in place),
// then its class constructor runs with an initializer on the thread's stack. When the
// initializer is destroyed it finishes the object: property values from the archetype,
// configuration, subobject instancing and PostInitProperties. Constructors create their
// default subobjects through the innermost initializer; a derived class may change or
// suppress the class of a base class's subobject from its initialisation list.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"

#include <atomic>

class UObject;
class UClass;
class UProperty;
class FObjectInitializer;
struct FSubobjectInstanceGraph;

// Per-object list of subobject class overrides: (subobject name, class). A null class
// means that an optional subobject is not created. The first registration for a name wins.
class FSubobjectClassOverrides
{
public:
    struct FOverride
    {
        FName Name;
        UClass* Class;
    };

    // Index of the entry for Name, or -1.
    int32 Find(FName Name) const;

    // Registers an override; a later registration for the same name must name a class that
    // the first one derives from (fatal otherwise) and does not replace it.
    void Add(FName Name, UClass* Class, const FObjectInitializer& ObjectInitializer);

    // The class to create for the subobject Name; null means it is not created.
    UClass* Get(FName Name, UClass* ReturnType, UClass* ClassToCreateByDefault,
                const FObjectInitializer& ObjectInitializer) const;

    int32 Num() const { return Overrides.Num(); }
    void Empty() { Overrides.Empty(); }

private:
    TInlineArray<FOverride, 8> Overrides;
};

class FObjectInitializer
{
public:
    // A default subobject whose properties come from a template other than its class
    // default object.
    struct FSubobjectInit
    {
        UObject* Subobject;
        UObject* Template;
    };

    // No object, no archetype, no transients from the class default, properties initialised,
    // no instancing graph. Used when registration code runs a class constructor directly.
    FObjectInitializer();

    FObjectInitializer(UObject* InObject, UObject* InArchetype = nullptr,
                       bool bInCopyTransientsFromClassDefaults = false,
                       bool bInShouldInitializePropsFromArchetype = true,
                       FSubobjectInstanceGraph* InInstanceGraph = nullptr);

    // Pops this initializer and finishes the object (FinishConstruction).
    ~FObjectInitializer();

    FObjectInitializer(const FObjectInitializer&) = delete;
    FObjectInitializer& operator=(const FObjectInitializer&) = delete;

    UObject* GetObj() const { return Object; }
    UObject* GetArchetype() const { return Archetype; }

    // The innermost initializer of the calling thread (fatal when none).
    static FObjectInitializer& Get();

    // Creates a default subobject of Outer named SubobjectName; null when the subobject is
    // optional and suppressed, or its class is abstract and bAbstract is set.
    UObject* CreateDefaultSubobject(UObject* Outer, FName SubobjectName, UClass* ReturnType,
                                    UClass* ClassToCreateByDefault, bool bIsRequired = true,
                                    bool bAbstract = false, bool bIsTransient = false) const;

    template <class TReturnType>
    TReturnType* CreateDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const
    {
        UClass* ReturnType = TReturnType::StaticClass();
        return static_cast<TReturnType*>(
            CreateDefaultSubobject(Outer, SubobjectName, ReturnType, ReturnType, true, false, bTransient));
    }

    template <class TReturnType, class TClassToConstructByDefault>
    TReturnType* CreateDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const
    {
        return static_cast<TReturnType*>(
            CreateDefaultSubobject(Outer, SubobjectName, TReturnType::StaticClass(),
                                   TClassToConstructByDefault::StaticClass(), true, false, bTransient));
    }

    template <class TReturnType>
    TReturnType* CreateOptionalDefaultSubobject(UObject* Outer, FName SubobjectName) const
    {
        UClass* ReturnType = TReturnType::StaticClass();
        return static_cast<TReturnType*>(
            CreateDefaultSubobject(Outer, SubobjectName, ReturnType, ReturnType, false, false, false));
    }

    // Subobject class set-up; only legal before the UObject base constructor has run.
    const FObjectInitializer& OverrideSubobjectClass(FName SubobjectName, UClass* Class) const;
    const FObjectInitializer& DoNotCreateDefaultSubobject(FName SubobjectName) const;

    // Fatal when subobject class set-up is no longer allowed.
    void CheckSubobjectSetupAllowed(FName SubobjectName) const;

    // Called by the UObject base constructor: binds the object and closes the set-up window.
    void SetObjectFromBaseConstructor(UObject* InObject) const;

    // Records a default subobject whose properties come from Template.
    void AddSubobjectInit(UObject* Subobject, UObject* Template) const;

    // Runs on destruction: pops the stack, copies property values, loads configuration,
    // instances subobjects and calls PostInitProperties.
    void FinishConstruction();

    // Copies property values from DefaultData (laid out as DefaultsClass) into Object.
    static void CopyPropertiesFromDefaults(UObject* Object, UClass* DefaultsClass, UObject* DefaultData,
                                           bool bCopyTransients);

    bool IsSubobjectSetupAllowed() const { return bSubobjectSetupAllowed; }
    FSubobjectInstanceGraph* GetInstancingGraph() const { return InstancingGraph; }
    const TInlineArray<FSubobjectInit, 8>& GetSubobjectInits() const { return SubobjectInits; }
    const FSubobjectClassOverrides& GetSubobjectClassOverrides() const { return SubobjectClassOverrides; }

private:
    // Copies the recorded subobjects' properties from their templates; true when instancing
    // is allowed and at least one of them is not waiting for its load.
    bool InitRecordedSubobjects(bool bAllowInstancing);

    // Mutable: the initializer is handed to constructors by const reference, and both the
    // base constructor and CreateDefaultSubobject record into it.
    mutable UObject* Object;
    UObject* Archetype;
    bool bTransientsFromClassDefault;
    bool bInitPropertiesFromArchetype;
    mutable bool bSubobjectSetupAllowed;
    FSubobjectInstanceGraph* InstancingGraph;
    mutable FSubobjectClassOverrides SubobjectClassOverrides;
    mutable TInlineArray<FSubobjectInit, 8> SubobjectInits;
    UObject* PreviousConstructedObject;
    bool bFinished;
};

// The per-thread stack of initializers (innermost last). Allocated on a thread's first use.
TArray<FObjectInitializer*>& GetTlsObjectInitializers();

// Process-wide construction state: the number of initializers alive (a constructor runs
// while it is above 0) and the object of the innermost initializer made with an object.
extern std::atomic<int32> ConstructingObjectCount;
extern UObject* CurrentConstructedObject;
// Set while an engine operation permits waiting for an overwritten object's cleanup.
extern bool GAllowObjectOverwriteWait;

// An FName not used by any object in Parent (the any-package marker: in any package).
FName MakeUniqueObjectName(UObject* Parent, UClass* Class, FName BaseName = NAME_None);
inline FName MakeUniqueName(UObject* Parent, UClass* Class, FName BaseName = NAME_None)
{
    return MakeUniqueObjectName(Parent, Class, BaseName);
}

// Memory and base fields of a new object, without running its constructor; or the existing
// default object / recyclable default subobject of that name (bOutRecycled set).
UObject* StaticAllocateObject(UClass* Class, UObject* Outer, FName Name, uint32 Flags,
                              bool bCanRecycleSubobjects = false, bool* bOutRecycled = nullptr);
inline UObject* AllocateObject(UClass* Class, UObject* Outer, FName Name, uint32 Flags,
                               bool bCanRecycleSubobjects = false, bool* bOutRecycled = nullptr)
{
    return StaticAllocateObject(Class, Outer, Name, Flags, bCanRecycleSubobjects, bOutRecycled);
}

// Allocates and constructs an object; a recycled object is returned without construction.
UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name = NAME_None, uint32 Flags = 0,
                               UObject* Template = nullptr, bool bCopyTransientsFromClassDefaults = false,
                               FSubobjectInstanceGraph* InstanceGraph = nullptr);
inline UObject* ConstructObject(UClass* Class, UObject* Outer, FName Name = NAME_None, uint32 Flags = 0,
                                UObject* Template = nullptr, bool bCopyTransientsFromClassDefaults = false,
                                FSubobjectInstanceGraph* InstanceGraph = nullptr)
{
    return StaticConstructObject(Class, Outer, Name, Flags, Template, bCopyTransientsFromClassDefaults,
                                 InstanceGraph);
}

// The archetype a new object of this identity would have.
UObject* LookUpArchetype(UClass* Class, UObject* Outer, FName Name, uint32 Flags);

// True when Object was made as (or stands for) a default subobject of its outer.
bool IsConstructedAsSubobject(const UObject* Object);

// The default subobject Name of Class's default object, or null.
UObject* FindDefaultSubobjectByName(UClass* Class, FName Name);

// The default subobjects inside Object (direct ones, or all nested ones).
void GatherDefaultSubobjects(const UObject* Object, TArray<UObject*>& OutSubobjects, bool bIncludeNested);

// Fatal with ErrorMessage when Object is the object whose constructor is running.
void CheckNotCurrentlyConstructing(const UObject* Object, const TCHAR* ErrorMessage);

// Instancing step of construction: instances the object's instanced references
// (bNeedInstancing) and the recorded default subobjects (bNeedSubobjectInstancing).
void InstanceInitializerSubobjects(const FObjectInitializer& ObjectInitializer, bool bNeedInstancing,
                                   bool bNeedSubobjectInstancing);

template <class T>
T* NewObject(UObject* Outer, UClass* Class, FName Name = NAME_None, uint32 Flags = 0,
             UObject* Template = nullptr, bool bCopyTransientsFromClassDefaults = false,
             FSubobjectInstanceGraph* InInstanceGraph = nullptr)
{
    CheckNotCurrentlyConstructing(
        Outer,
        TEXT("NewObject can't be used to create default subobjects (inside of UObject derived class constructor) "
             "as it produces inconsistent object names. Use ObjectInitializer.CreateDefaultSuobject<> instead."));
    return static_cast<T*>(StaticConstructObject(Class, Outer, Name, Flags, Template,
                                                 bCopyTransientsFromClassDefaults, InInstanceGraph));
}

template <class T>
T* NewObject(UObject* Outer)
{
    return NewObject<T>(Outer, T::StaticClass());
}

template <class T>
T* NewNamedObject(UObject* Outer, FName Name, uint32 Flags = 0, UObject* Template = nullptr)
{
    return NewObject<T>(Outer, T::StaticClass(), Name, Flags, Template);
}
