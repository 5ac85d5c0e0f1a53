// The network driver of a world: carries one world's connections. The engine creates,
// finds and destroys drivers by name for each world context; the drivers' own traffic
// comes with networking.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class UWorld;
// Remote calls of actors and their sub-objects.
class AActor;
class FFrame;
class UFunction;
struct FOutParamRecord;

class UNetDriver : public UObject
{
    VT_DECLARE_CLASS(UNetDriver, UObject, CLASS_Abstract | CLASS_Config | CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The name under which the engine keeps this driver ("GameNetDriver", "PendingNetDriver").
    FName NetDriverName;

    // Whether the driver can run on this machine; the engine asks a class's default object
    // before it picks the fallback class.
    virtual bool IsAvailable() const { return true; }
    // Attaches the driver to a world, or detaches it with null.
    virtual void SetWorld(UWorld* InWorld) { World = InWorld; }
    UWorld* GetWorld() const override { return World; }
    // Closes every connection of the driver.
    virtual void Shutdown() {}
    // Releases what the driver holds below its connections and marks it for destruction.
    virtual void LowLevelDestroy() { MarkPendingKill(); }
    // Sends a remote call of Function on Actor (or on SubObject of Actor, when not null) to
    // the connections that must run it. Nothing here; drivers with connections send it.
    virtual void ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parameters,
                                       FOutParamRecord* OutParms, FFrame* Stack, UObject* SubObject)
    {
        (void)Actor;
        (void)Function;
        (void)Parameters;
        (void)OutParms;
        (void)Stack;
        (void)SubObject;
    }

protected:
    UWorld* World = nullptr;
};
