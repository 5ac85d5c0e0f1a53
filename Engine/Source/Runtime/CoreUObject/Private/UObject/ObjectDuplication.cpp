// Deep copies: every object of the tree is written into one buffer (the writer makes each
// copy on the first reference to its source), then the buffer is read back into the copies
// in the same order.
#include "UObject/ObjectDuplication.h"

#include "Containers/Array.h"
#include "UObject/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/DuplicateDataReader.h"
#include "UObject/DuplicateDataWriter.h"
#include "UObject/Linker.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/SubobjectInstanceGraph.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

// The defaults keep every source flag, add none and give the copy the source's class. A null
// source leaves DestClass null instead of dereferencing it.
FDuplicationParameters::FDuplicationParameters(UObject* InSourceObject, UObject* InDestOuter)
    : SourceObject(InSourceObject)
    , DestOuter(InDestOuter)
    , DestName(NAME_None)
    , KeepFlagsMask(RF_AllFlags)
    , ExtraFlags(0)
    , PortFlags(0)
    , DestClass(InSourceObject != nullptr ? InSourceObject->GetClass() : nullptr)
    , OutCreatedObjects(nullptr)
{
}

// Turns loose arguments into duplication parameters and hands them to DuplicateObjectTree.
// DuplicateMode 1 is the only value that changes anything: it adds the play-in-editor port flag.
UObject* CloneObjectDeep(UObject* Source, UObject* DestOuter, const TCHAR* DestName, uint32 KeepFlagsMask,
                         UClass* DestClass, int32 DuplicateMode)
{
    // Loaders of the destination outer are reset only when a class default object is copied and no
    // asynchronous load is running.
    if (!IsAsyncLoadInProgress() && Source->HasAnyFlags(RF_ClassDefaultObject))
    {
        ResetPackageLoaders(DestOuter);
    }

    FDuplicationParameters Parameters(Source, DestOuter);
    Parameters.KeepFlagsMask = KeepFlagsMask;
    // An explicit non-empty name wins. Otherwise the source's name is reused only when the copy
    // goes into a different outer where that name is still free. For example, copying "Foo" into
    // an outer that already holds a "Foo" leaves DestName as NAME_None.
    if (DestName != nullptr && DestName[0] != 0)
    {
        Parameters.DestName = FName(DestName);
    }
    else if (DestOuter != Source->GetOuter()
             && StaticFindObjectFast(nullptr, DestOuter, Source->GetFName()) == nullptr)
    {
        Parameters.DestName = Source->GetFName();
    }
    if (DestClass != nullptr)
    {
        Parameters.DestClass = DestClass;
    }
    if (DuplicateMode == 1)
    {
        Parameters.PortFlags |= PORT_PlayInEditorCopy;
    }
    return DuplicateObjectTree(Parameters);
}

UObject* DuplicateObjectTree(FDuplicationParameters& Parameters)
{
    FSubobjectInstanceGraph InstanceGraph(true);
    InstanceGraph.ForObjectLoad = true;
    // Copies never become default objects or roots, and the flag bits above 23 are not object flags.
    Parameters.KeepFlagsMask &= ~uint32(RF_ClassDefaultObject | RF_RootSet) & 0x00FFFFFFu;

    UObject* Source = Parameters.SourceObject;
    UObject* Root = nullptr;
    // A seed that maps the source to a non-null copy makes that copy the root, and no object is
    // constructed for it.
    if (UObject* const* Seeded = Parameters.SeedMap.Find(Source))
    {
        Root = *Seeded;
    }
    if (Root == nullptr)
    {
        UObject* Archetype = LookUpArchetype(Source->GetClass(), Source->GetOuter(), Source->GetFName(),
                                             uint32(Source->GetFlags()));
        // An archetype whose class differs from the destination class is dropped, so a copy whose
        // class was changed is not built from an archetype of another type.
        if (Archetype != nullptr && Archetype->GetClass() != Parameters.DestClass)
        {
            Archetype = nullptr;
        }
        Root = ConstructObject(Parameters.DestClass, Parameters.DestOuter, Parameters.DestName,
                               (uint32(Source->GetFlags()) & Parameters.KeepFlagsMask) | Parameters.ExtraFlags,
                               Archetype, true, &InstanceGraph);
    }

    FDuplicatedObjectAnnotation DuplicatedObjects;
    // Seeds with a copy are entered as source-to-copy mappings; a seed with a null value clears
    // any mapping for its key instead.
    for (const auto& Seed : Parameters.SeedMap)
    {
        if (Seed.Value != nullptr)
        {
            DuplicatedObjects.AddAnnotation(Seed.Key, FDuplicatedObject(Seed.Value));
        }
        else
        {
            DuplicatedObjects.RemoveAnnotation(Seed.Key);
        }
    }

    TArray<uint8> ObjectData;
    FDuplicateDataWriter Writer(DuplicatedObjects, ObjectData, Source, Root, Parameters.KeepFlagsMask,
                                Parameters.ExtraFlags, &InstanceGraph, Parameters.PortFlags);
    InstanceGraph.SetRoot(Root);

    // Last in, first out: serializing an object may queue the objects it refers to.
    TArray<UObject*> SerializedObjects;
    while (Writer.UnserializedObjects.Num() > 0)
    {
        UObject* Object = Writer.UnserializedObjects.Pop();
        Object->Serialize(Writer);
        // This list records the order in which data went into the buffer. The reader must replay
        // exactly this order, or each copy would read another object's bytes.
        SerializedObjects.Add(Object);
    }

    FDuplicateDataReader Reader(DuplicatedObjects, ObjectData, Parameters.PortFlags);
    // GSerializedObject points at each copy while it reads and is restored afterwards, so the
    // caller's value survives.
    UObject* const SavedSerializedObject = GSerializedObject;
    for (UObject* Object : SerializedObjects)
    {
        UObject* Copy = DuplicatedObjects.GetAnnotation(Object).Copy;
        const bool bDefaults = Object->HasAnyFlags(RF_ClassDefaultObject);
        // Default-object mode is switched on and off around each class default object only.
        if (bDefaults)
        {
            Reader.StartSerializingDefaults();
        }
        GSerializedObject = Copy;
        Copy->Serialize(Reader);
        if (bDefaults)
        {
            Reader.StopSerializingDefaults();
        }
    }
    GSerializedObject = SavedSerializedObject;

    // Instancing through the graph is allowed only once every copy holds its data.
    InstanceGraph.InstancingAllowed = true;

    const bool bForPlaySession = (Parameters.PortFlags & PORT_PlayInEditorCopy) != 0;
    for (UObject* Object : SerializedObjects)
    {
        // Seeded objects were supplied by the caller: they get no PostDuplicate or post-load and
        // are not reported as created.
        if (Parameters.SeedMap.Contains(Object))
        {
            continue;
        }
        UObject* Copy = DuplicatedObjects.GetAnnotation(Object).Copy;
        Copy->PostDuplicate(bForPlaySession);
        // Templates get PostDuplicate but skip ConditionalPostLoad.
        if (!Copy->IsTemplate(RF_TemplateFlags))
        {
            Copy->ConditionalPostLoad();
        }
    }

    if (Parameters.OutCreatedObjects != nullptr)
    {
        for (UObject* Object : SerializedObjects)
        {
            if (!Parameters.SeedMap.Contains(Object))
            {
                // Each reported entry maps a source object to its new copy.
                Parameters.OutCreatedObjects->Add(Object, DuplicatedObjects.GetAnnotation(Object).Copy);
            }
        }
    }
    return Root;
}
