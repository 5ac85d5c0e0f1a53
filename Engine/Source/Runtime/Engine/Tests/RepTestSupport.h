// Fixture types of the replication tests: a package map that numbers objects by hand, a
// replicated class with one member of each shape the layout knows, and a channel stand-in.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Net/NetSerialization.h"
#include "Net/RepLayout.h"
#include "Serialization/BitWriter.h"
#include "UObject/CoreNet.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

struct FNetDeltaSerializeInfo;

// A struct without native serializer: flattened, its static array taking one run per element.
struct FRepTestInner
{
    int32 A = 0;
    int32 B[3] = {0, 0, 0};
};
VT_REFLECTED_STRUCT(FRepTestInner)

// A struct replicated outside the layout.
struct FRepTestDelta
{
    int32 Value = 0;
    bool NetDeltaSerialize(FNetDeltaSerializeInfo& Info)
    {
        (void)Info;
        return true;
    }
};
VT_REFLECTED_STRUCT(FRepTestDelta)

// Elements of 32 and 33 bytes for the array limits.
struct FRepTestBlob32
{
    int32 Words[8] = {};
};
VT_REFLECTED_STRUCT(FRepTestBlob32)
struct FRepTestBlob33
{
    uint8 Bytes[33] = {};
};
VT_REFLECTED_STRUCT(FRepTestBlob33)
struct FRepTestArrays
{
    TArray<FRepTestBlob32> Small;
    TArray<FRepTestBlob33> Large;
};
VT_REFLECTED_STRUCT(FRepTestArrays)

class URepTestObject : public UObject
{
    VT_DECLARE_CLASS(URepTestObject, UObject, 0, 0, "/Script/RepTests", "Engine")
public:
    explicit URepTestObject(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    uint8 Role = 0;
    uint8 RemoteRole = 0;
    int32 Health = 0;
    float Speed = 0.f;
    int32 Ammo[3] = {0, 0, 0};
    FRepTestInner Inner;
    TArray<int32> Scores;
    FRepTestDelta Delta;
    FString Title;
    URepTestObject* Target = nullptr;
    // A struct with its own network form that selects a vector type code.
    FVector_NetQuantize10 Aim;
    TArray<FRepTestInner> Items;
    int32 OwnerOnlyValue = 0;
    int32 Orphan = 0;

    void OnRep_Health() { ++HealthNotifies; }
    void OnRep_Speed(float A, float B)
    {
        (void)A;
        (void)B;
        ++SpeedNotifies;
    }
    void OnRep_Scores(const TArray<int32>& Previous)
    {
        ++ScoresNotifies;
        PreviousScores = Previous;
    }
    void OnRep_Target() { ++TargetNotifies; }
    int32 Fire(bool bHeld, int32 Count, FString Tag, float Spread)
    {
        (void)bHeld;
        (void)Tag;
        (void)Spread;
        return Count;
    }

    virtual void PreNetReceive() override { ++PreNetReceiveCalls; }
    virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

    int32 HealthNotifies = 0;
    int32 SpeedNotifies = 0;
    int32 ScoresNotifies = 0;
    int32 TargetNotifies = 0;
    int32 PreNetReceiveCalls = 0;
    TArray<int32> PreviousScores;

    // Notify condition that the lifetime list gives "Health" (read when a layout is built).
    static int32 HealthNotifyCondition;
};

// Numbers objects by hand; references to unknown numbers stay unresolved and are collected
// while tracking is on.
class URepTestPackageMap : public UPackageMap
{
    VT_DECLARE_CLASS(URepTestPackageMap, UPackageMap, 0, 0, "/Script/RepTests", "Engine")
public:
    explicit URepTestPackageMap(const FObjectInitializer& ObjectInitializer) : UPackageMap(ObjectInitializer) {}

    virtual bool SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID* OutNetGUID) override;
    virtual void ResetUnresolvedTracking() override { Unresolved.Reset(); }
    virtual bool IsTrackingUnresolved() override { return bTracking; }
    virtual void SetTrackUnresolved(bool bTrack) override { bTracking = bTrack; }
    virtual UObject* GetObjectFromNetGUID(FNetworkGUID NetGUID) override { return Objects.FindRef(NetGUID.Value); }
    virtual bool IsNetGUIDBroken(FNetworkGUID NetGUID, bool) override { return Broken.Contains(NetGUID.Value); }
    virtual const TArray<FNetworkGUID>* GetTrackedUnresolvedGUIDs() const override { return &Unresolved; }

    TMap<uint32, UObject*> Objects;
    TArray<uint32> Broken;
    TArray<FNetworkGUID> Unresolved;
    bool bTracking = false;
};

// Counts the content blocks it opens.
class FRepTestChannel final : public FRepSendChannel
{
public:
    virtual void BeginContentBlock(UObject* Object, FBitWriter& Writer) override
    {
        (void)Object;
        (void)Writer;
        ++ContentBlocks;
    }
    int32 ContentBlocks = 0;
};

// Builds the fixture classes and structs once.
void EnsureRepTestTypes();
UScriptStruct* GetRepTestArraysStruct();
UScriptStruct* GetRepTestInnerStruct();
