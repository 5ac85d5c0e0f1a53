// Stand-ins that a package linker puts in front of classes and instances it cannot have yet
// while it loads a class or script structure with its dependencies deferred.
//
// A placeholder class stands for one import of a class; the property descriptions and the
// bytecode slots that read it are recorded, and ReplaceRecordedReferences points them at the
// real class once it is loaded. A placeholder export object stands for an instance whose class
// is still being loaded; the objects whose properties read it are recorded, and
// ReplaceReferences puts the real instance into those values. Both record what referred to
// them through weak references, so a recording outlives nothing it points at.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/Class.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FArchive;
class ULinkerLoad;
class UProperty;

class ULinkerPlaceholderClass : public UClass
{
public:
    VT_DECLARE_CLASS(ULinkerPlaceholderClass, UClass, CLASS_Intrinsic, CASTCLASS_None, "/Script/CoreUObject", "Engine")

    explicit ULinkerPlaceholderClass(const FObjectInitializer& ObjectInitializer);
    ~ULinkerPlaceholderClass() override;

    void PostInitProperties() override;
    // Installs the instance constructor, reference reporter and layout of UObject, then binds.
    void Bind() override;

    // A slot of an object reference inside a structure's bytecode: the byte offset in Script.
    struct FScriptSlot
    {
        TWeakObjectPtr<UStruct> Struct;
        int32 Offset = 0;
    };

    // The import this placeholder stands for.
    int32 ImportIndex = INDEX_NONE;
    // Object, class and interface properties whose class fields point at the placeholder.
    TArray<TWeakObjectPtr<UProperty>> ReferencingProperties;
    // All recorded references have been replaced.
    bool bResolved = false;
    TArray<FScriptSlot> ReferencingScriptSlots;

    void AddReferencingProperty(UProperty* Property);
    void RemoveReferencingProperty(UProperty* Property);
    void AddReferencingScriptSlot(UStruct* Struct, int32 Offset);
    // Puts RealClass wherever the placeholder was recorded; returns the number of references
    // replaced. Empties both recordings and sets bResolved.
    int32 ReplaceRecordedReferences(UClass* RealClass);
};

class ULinkerPlaceholderExportObject : public UObject
{
public:
    VT_DECLARE_CLASS(ULinkerPlaceholderExportObject, UObject, CLASS_Intrinsic, CASTCLASS_None, "/Script/CoreUObject",
                     "Engine")

    explicit ULinkerPlaceholderExportObject(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    struct FReferencingProperty
    {
        TWeakObjectPtr<UProperty> Property;
        // The object whose data was being read when the property read the placeholder.
        TWeakObjectPtr<UObject> Object;
    };
    TArray<FReferencingProperty> ReferencingProperties;

    // Records that Property read the placeholder as a value of Object (may be null).
    void AddReferencingProperty(UProperty* Property, UObject* Object);
    // In every recorded object that is still valid and not pending kill, every object value
    // (through structures and arrays) that holds the placeholder becomes RealObject. Returns
    // the number of values replaced.
    int32 ReplaceReferences(UObject* RealObject);
};

// Deferred dependency loading is switched on ("bDeferDependencyLoads" and not
// "bForceDisableCookedDependencyDeferring" in the engine ini's section "Vazaza").
bool IsDependencyDeferralOn();
// "bForceDisableDeferredExportCreation" of the same section.
bool IsDeferredExportCreationDisabled();
// Reads the switches again from the configuration (they are read once otherwise).
void ReloadDependencyDeferralSwitches();

// The archive is loading, persistent, and reads for a package linker that defers dependencies.
bool ArchiveDefersDependencies(FArchive& Ar);

// Called by properties after their class fields were read: a placeholder class among them
// records the property.
void RecordPlaceholderClassReference(UProperty* Property, UClass* Referenced);
// Called by object properties after reading a value: a placeholder export object records the
// property and the object being read.
void RecordPlaceholderExportReference(UProperty* Property, UObject* Value);

// Queues a structure's bytecode to be read again once its linker stops deferring.
void QueueDeferredBytecodeLoad(ULinkerLoad* Linker, UStruct* Dest, const FBytecodeLoadState& State);
// Drops the queued bytecode loads of a linker (detached linkers read nothing more).
void ForgetDeferredBytecodeLoads(ULinkerLoad* Linker);

// The generating asset of a class regenerates it; installed by the module that owns asset
// classes. Returns whether the class was regenerated.
typedef bool (*FRegenerateClassFunction)(UObject* Asset, UClass* Class, UObject* ClassDefault,
                                         TArray<UObject*>& LoadedObjects);
void SetClassRegenerator(FRegenerateClassFunction Function);
// Re-reads the queued bytecode of the linker's structures that are still valid, unless the
// linker is still deferring; returns how many were read.
int32 RunQueuedBytecodeLoads(ULinkerLoad* Linker);

// Regenerates a class generated from an asset with its default object; true when the asset no
// longer asks for regeneration.
bool RegenerateGeneratedClass(ULinkerLoad* Linker, UClass* Class, UObject* ClassDefault);
// Preloads, recursively, every object Object refers to that has not been loaded yet.
void LoadReferencedObjects(UObject* Object);
