// Class flags and cast bits of reflected classes.
#pragma once

#include "CoreTypes.h"

// Class flags (uint32). Bits without a named role are stored, carried and inherited.
enum EClassFlags : uint32
{
    CLASS_None                    = 0x00000000u,
    CLASS_Abstract                = 0x00000001u, // no instances are created
    CLASS_Config                  = 0x00000004u, // the class has configuration values
    CLASS_Transient               = 0x00000008u, // instances get RF_Transient when created
    CLASS_Native                  = 0x00000080u, // compiled-in constructor; cleared on load
    CLASS_StoredInverted          = 0x00000200u, // stored inverted by packages below version 315
    CLASS_PerObjectConfig         = 0x00000400u, // per-object configuration
    CLASS_Interface               = 0x00004000u, // interface class
    CLASS_GeneratedFromAsset      = 0x00040000u, // made from an asset (ClassGeneratedBy set)
    CLASS_DefaultToInstanced      = 0x00200000u, // instanced wherever referenced
    CLASS_ReferenceTokensReady    = 0x00400000u, // reference token stream assembled; cleared on load
    CLASS_HasInstancedReference   = 0x00800000u, // the default object holds instanced subobject references
    CLASS_Deprecated              = 0x02000000u,
    CLASS_Intrinsic               = 0x10000000u, // compiled in by registration code; cleared on load
    CLASS_Constructed             = 0x20000000u, // the generated class builder has run
    CLASS_ConfigSaveAll           = 0x40000000u, // saving configuration writes every value
    CLASS_ScriptDisabled          = 0x80000000u, // script of this class is not run, events do nothing

    // Flags a class takes over from its super class at deferred registration.
    CLASS_Inherit                 = 0x4AA30E2Eu,
};

// Cast bits (uint64): each object-system base class owns one bit; a class carries the
// bits of every class it derives from.
enum EClassCastFlags : uint64
{
    CASTCLASS_None                        = 0ull,
    CASTCLASS_UField                      = 0x1ull,
    CASTCLASS_UInt8Property               = 0x2ull,
    CASTCLASS_UEnum                       = 0x4ull,
    CASTCLASS_UStruct                     = 0x8ull,
    CASTCLASS_UScriptStruct               = 0x10ull,
    CASTCLASS_UClass                      = 0x20ull,
    CASTCLASS_UByteProperty               = 0x40ull,
    CASTCLASS_UIntProperty                = 0x80ull,
    CASTCLASS_UFloatProperty              = 0x100ull,
    CASTCLASS_UUInt64Property             = 0x200ull,
    CASTCLASS_UClassProperty              = 0x400ull,
    CASTCLASS_UUInt32Property             = 0x800ull,
    CASTCLASS_UInterfaceProperty          = 0x1000ull,
    CASTCLASS_UNameProperty               = 0x2000ull,
    CASTCLASS_UStrProperty                = 0x4000ull,
    CASTCLASS_UProperty                   = 0x8000ull,
    CASTCLASS_UObjectProperty             = 0x10000ull,
    CASTCLASS_UBoolProperty               = 0x20000ull,
    CASTCLASS_UUInt16Property             = 0x40000ull,
    CASTCLASS_UFunction                   = 0x80000ull,
    CASTCLASS_UStructProperty             = 0x100000ull,
    CASTCLASS_UArrayProperty              = 0x200000ull,
    CASTCLASS_UInt64Property              = 0x400000ull,
    CASTCLASS_UDelegateProperty           = 0x800000ull,
    CASTCLASS_UNumericProperty            = 0x1000000ull,
    CASTCLASS_UMulticastDelegateProperty  = 0x2000000ull,
    CASTCLASS_UObjectPropertyBase         = 0x4000000ull,
    CASTCLASS_UWeakObjectProperty         = 0x8000000ull,
    CASTCLASS_ULazyObjectProperty         = 0x10000000ull,
    CASTCLASS_UAssetObjectProperty        = 0x20000000ull,
    CASTCLASS_UTextProperty               = 0x40000000ull,
    CASTCLASS_UInt16Property              = 0x80000000ull,
    CASTCLASS_UDoubleProperty             = 1ull << 32,
    CASTCLASS_UAssetClassProperty         = 1ull << 33,
    CASTCLASS_UPackage                    = 1ull << 34,
    CASTCLASS_ULevel                      = 1ull << 35,
    CASTCLASS_AActor                      = 1ull << 36,
    CASTCLASS_APlayerController           = 1ull << 37,
    CASTCLASS_APawn                       = 1ull << 38,
    CASTCLASS_USceneComponent             = 1ull << 39,
    CASTCLASS_UPrimitiveComponent         = 1ull << 40,
    CASTCLASS_USkinnedMeshComponent       = 1ull << 41,
    CASTCLASS_USkeletalMeshComponent      = 1ull << 42,
    CASTCLASS_UBlueprint                  = 1ull << 43,
};
