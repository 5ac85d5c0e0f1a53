// The template-to-instance map used while the subobjects of a new or loaded object are
// instanced. Construction reads whether instancing is allowed; the instancing operations
// that fill and search the map live with the object archives.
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
};
