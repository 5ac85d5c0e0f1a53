// Flags of package and object loads.
#pragma once

#include "CoreTypes.h"

enum ELoadFlags : uint32
{
    LoadFlag_None = 0x00000000,
    // Read the package file through the asynchronous file archive.
    LoadFlag_Async = 0x00000001,
    // Failures are not added to the load-errors message log.
    LoadFlag_NoWarn = 0x00000002,
    // Find and open the package but load none of its objects (and record no load time).
    LoadFlag_OpenOnly = 0x00000010,
    // No error when the file of an existing package is missing.
    LoadFlag_AllowMissingFile = 0x00000020,
    // Finishing linker creation does not verify imports.
    LoadFlag_NoVerify = 0x00000080,
    // Passed on to the loads of imported packages.
    LoadFlag_Quiet = 0x00002000,
    // Import verification accepts in-memory objects of any package.
    LoadFlag_FindAnyPackage = 0x00004000,
    // Read the whole file into memory and load from there.
    LoadFlag_MemoryReader = 0x00008000,
    // The loaded package drops object GUIDs.
    LoadFlag_DropObjectGuids = 0x00020000,
    // A package created for the load is a play-in-editor package.
    LoadFlag_PlayInEditor = 0x00080000,
    // Dependency loads are deferred; none of the package's objects are loaded.
    LoadFlag_DeferDependencies = 0x00100000,
};

// The flags a linker passes on to the loads of the packages it imports from.
inline constexpr uint32 LOAD_FLAGS_PASSED_TO_IMPORTS = LoadFlag_NoWarn | LoadFlag_NoVerify | LoadFlag_Quiet;
