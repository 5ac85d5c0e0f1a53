// Object flags shared by the whole object system (low 24 bits defined).
#pragma once

#include "CoreTypes.h"

enum EObjectFlags : uint32
{
    RF_NoFlags = 0x00000000,
    RF_Public = 0x00000001,
    RF_Standalone = 0x00000002,
    RF_Native = 0x00000004,
    RF_Transactional = 0x00000008,
    RF_ClassDefaultObject = 0x00000010,
    RF_ArchetypeObject = 0x00000020,
    RF_Transient = 0x00000040,
    RF_RootSet = 0x00000080,
    RF_Unreachable = 0x00000100,
    RF_TagGarbageTemp = 0x00000200,
    RF_NeedLoad = 0x00000400,
    RF_AsyncLoading = 0x00000800,
    RF_NeedPostLoad = 0x00001000,
    RF_NeedSubobjectPostLoad = 0x00002000,
    RF_PendingKill = 0x00004000,
    RF_BeginDestroyed = 0x00008000,
    RF_FinishDestroyed = 0x00010000,
    RF_ClassRegenerating = 0x00020000,
    RF_DefaultSubobject = 0x00040000,
    RF_LoadedFromPackage = 0x00080000,
    // Kept in package export records; no other role.
    RF_ExportRecordBit = 0x00100000,
    RF_DataLoaded = 0x00200000,
    RF_InheritableTemplate = 0x00400000,

    // Every defined bit; clearing any flag masks the word with this.
    RF_AllFlags = 0x00FFFFFF,
    // Templates: class default objects and archetypes.
    RF_TemplateFlags = RF_ClassDefaultObject | RF_ArchetypeObject,
    // Kept by garbage collection.
    RF_GarbageCollectionKeepFlags = RF_Native | RF_AsyncLoading,
    // Given by a package loader to the objects it creates.
    RF_LoadFlags = RF_LoadedFromPackage | RF_NeedLoad | RF_NeedPostLoad | RF_NeedSubobjectPostLoad,
    // Objects whose names are stable for networking.
    RF_NetStableNameFlags = RF_Native | RF_DefaultSubobject | RF_LoadedFromPackage,
};

FORCEINLINE constexpr EObjectFlags operator|(EObjectFlags A, EObjectFlags B) { return EObjectFlags(uint32(A) | uint32(B)); }
FORCEINLINE constexpr EObjectFlags operator&(EObjectFlags A, EObjectFlags B) { return EObjectFlags(uint32(A) & uint32(B)); }
FORCEINLINE constexpr EObjectFlags operator~(EObjectFlags A) { return EObjectFlags(~uint32(A)); }
FORCEINLINE EObjectFlags& operator|=(EObjectFlags& A, EObjectFlags B) { return A = A | B; }
FORCEINLINE EObjectFlags& operator&=(EObjectFlags& A, EObjectFlags B) { return A = A & B; }
