// Deep copies of objects: an object is copied together with every object inside it (its
// subobjects, recursively through outers). References among the copied objects are mapped
// onto the copies; references that leave the copied tree keep pointing at their targets.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"
#include "UObject/UObjectAnnotation.h"

class UClass;
class UObject;

// What DuplicateObjectTree copies, where to and how.
struct FDuplicationParameters
{
    UObject* SourceObject;
    UObject* DestOuter;
    // None: a unique name is made.
    FName DestName;
    // Applied to each source object's flags to give its copy's flags.
    uint32 KeepFlagsMask;
    // Added to the flags of every copy.
    uint32 ExtraFlags;
    // Port flags given to both archives.
    uint32 PortFlags;
    // Class of the root copy.
    UClass* DestClass;
    // Source objects already copied (taken as they are, never post-duplicated) or, with a
    // null value, forced to be copied anew.
    TMap<UObject*, UObject*> SeedMap;
    // When set, every (source, copy) pair the duplication creates is added.
    TMap<UObject*, UObject*>* OutCreatedObjects;

    FDuplicationParameters(UObject* InSourceObject, UObject* InDestOuter);
};

// The copy recorded for a source object while one duplication runs.
struct FDuplicatedObject
{
    UObject* Copy = nullptr;

    FDuplicatedObject() = default;
    explicit FDuplicatedObject(UObject* InCopy) : Copy(InCopy) {}

    friend bool operator==(const FDuplicatedObject& X, const FDuplicatedObject& Y) { return X.Copy == Y.Copy; }
};

// Source object -> its copy; private to one duplication.
typedef FObjectAnnotationSparse<FDuplicatedObject> FDuplicatedObjectAnnotation;

// Copies Source with its subobjects into DestOuter. DestName null or empty: Source's name when
// DestOuter is another outer where that name is free, else a unique name. DestClass null:
// Source's class. DuplicateMode 1 copies for a play-in-editor session.
UObject* CloneObjectDeep(UObject* Source, UObject* DestOuter, const TCHAR* DestName = nullptr,
                         uint32 KeepFlagsMask = RF_AllFlags, UClass* DestClass = nullptr, int32 DuplicateMode = 0);

// Copies Parameters.SourceObject and everything inside it; returns the copy of the source.
UObject* DuplicateObjectTree(FDuplicationParameters& Parameters);
