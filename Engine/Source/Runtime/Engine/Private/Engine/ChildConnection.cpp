/*
 * A connection with no socket of its own: address, description, send buffer, validity check, flush
 * and send-capacity calls all go to Parent, and Tick copies Parent's State. AcceptClientPlayer
 * binds a player controller sent by the server to the matching local player. Cleanup releases the
 * owning actor, package map and driver.
 */
#include "Engine/ChildConnection.h"

#include "CoreGlobals.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UChildConnection, UObject,
    VT_PROPERTY(Parent, CPF_Transient))

FString UChildConnection::LowLevelGetRemoteAddress(bool bAppendPort)
{
    return Parent->LowLevelGetRemoteAddress(bAppendPort);
}

FString UChildConnection::LowLevelDescribe()
{
    return Parent->LowLevelDescribe();
}

void UChildConnection::ResetSendBuffer()
{
    Parent->ResetSendBuffer();
}

void UChildConnection::CheckValid()
{
    Parent->CheckValid();
}

void UChildConnection::FlushPacket(bool bIgnoreSimulation)
{
    Parent->FlushPacket(bIgnoreSimulation);
}

void UChildConnection::Tick()
{
    State = Parent->State;
}

bool UChildConnection::CanSendMore(bool bSaturate)
{
    return Parent->CanSendMore(bSaturate);
}

void UChildConnection::AcceptClientPlayer(APlayerController* PC, UNetConnection* Connection)
{
    // The world is null when no driver is set.
    UWorld* World = Driver != nullptr ? Driver->World : nullptr;
    if (PC == nullptr)
    {
        return;
    }
    // The index comes from the server: one without a local player here names nobody.
    ULocalPlayer* LocalPlayer = LocalPlayerOfWorld(World, PC->NetPlayerIndex);
    if (LocalPlayer == nullptr)
    {
        return;
    }
    // The child's position in Parent's Children list is passed along with the player.
    SwapInClientPlayer(World, LocalPlayer, PC, Connection, Parent, Parent->Children.Find(this));
    PlayerController = PC;
    OwningActor = PC;
}

void UChildConnection::Cleanup()
{
    // Actor cleanup runs only while the engine is running, and only on an actor that is neither
    // pending kill nor unreachable.
    if (GIsRunning && OwningActor != nullptr)
    {
        if (!OwningActor->IsPendingKill() && !OwningActor->IsUnreachable())
        {
            OwningActor->OnNetCleanup(this);
        }
        OwningActor = nullptr;
        PlayerController = nullptr;
    }
    PackageMap = nullptr;
    Driver = nullptr;
}
