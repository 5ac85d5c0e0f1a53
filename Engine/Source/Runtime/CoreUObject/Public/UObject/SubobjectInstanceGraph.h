// The template-to-instance map used while the subobjects of a new or loaded object are
// instanced: which instance stands for each template subobject, and how a reference to a
// template is turned into a reference to the per-instance copy.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"

class UObject;

struct FSubobjectInstanceGraph
{
    // Archetype of the destination root.
    UObject* TemplateRoot = nullptr;
    // The object whose subobjects are being instanced.
    UObject* InstanceRoot = nullptr;
    // The destination root carries RF_ArchetypeObject.
    bool RootIsArchetype = false;
    bool InstancingAllowed = true;
    // The graph serves an object that is being loaded.
    bool ForObjectLoad = false;
    // Per template object, the instance that stands for it.
    TMap<UObject*, UObject*> InstanceOfTemplate;

    explicit FSubobjectInstanceGraph(bool bDisableInstancing = false)
        : InstancingAllowed(!bDisableInstancing)
    {
    }

    // Instancing allowed, rooted at DestinationRoot.
    explicit FSubobjectInstanceGraph(UObject* DestinationRoot);

    // Marks a reference that is to stay as it is; null means the reference is cleared.
    static UObject* LeaveUnchanged() { return reinterpret_cast<UObject*>(~UPTRINT(0)); }

    // Makes Destination the root and records its archetype as standing for it.
    void SetRoot(UObject* Destination);
    // The root when none is set yet, otherwise an instance.
    void AddObject(UObject* Object);
    // Records Object as the instance of its archetype (replacing an earlier one).
    void AddInstance(UObject* Object);
    // The instance recorded for Source, or null.
    UObject* FindDestination(UObject* Source) const;

    // The object a reference to the source subobject Source (currently CurrentValue, held
    // by CurrentObject) should become: an instance, null to clear it, or LeaveUnchanged().
    UObject* ResolveSubobject(UObject* Source, UObject* CurrentValue, UObject* CurrentObject,
                              bool bDoNotCreateNewInstance, bool bAllowSelfReference);

    // The value an instanced reference CurrentValue (never null) held by Owner should take;
    // Template is the owner's default for it, or null.
    UObject* InstanceReferenceValue(UObject* Template, UObject* CurrentValue, UObject* Owner, bool bIsTransient,
                                    bool bCausesInstancing = false, bool bAllowSelfReference = false);
};
