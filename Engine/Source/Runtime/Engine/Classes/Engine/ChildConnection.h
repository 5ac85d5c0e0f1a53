// A connection of an extra local player that rides on its parent's link: it has its own
// player controller but sends, acknowledges and times out through the parent, which owns the
// channels. Made by the driver's CreateChildConnection.
#pragma once

#include "Engine/NetConnection.h"

// Sends the PCSwap control message with ChildIndex (-1: the connection itself) on Connection's
// control channel; nothing when it has none open.
void SendPCSwapMessage(UNetConnection* Connection, int32 ChildIndex);

class UChildConnection : public UNetConnection
{
    VT_DECLARE_CLASS(UChildConnection, UNetConnection, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UChildConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The connection this one rides on.
    UNetConnection* Parent = nullptr;

    UChildConnection* AsChildConnection() override { return this; }
    FString LowLevelGetRemoteAddress(bool bAppendPort = false) override;
    FString LowLevelDescribe() override;
    // The parent sends; a child has no packets of its own.
    void LowLevelSend(void*, int32) override {}
    void ResetSendBuffer() override;
    void CheckValid() override;
    void WriteAck(int32, bool = false, bool = false, uint32 = 0) override {}
    void FlushPacket(bool bIgnoreSimulation = false) override;
    // Only follows the parent's state.
    void Tick() override;
    bool CanSendMore(bool bSaturate = false) override;
    // Takes the local player at the controller's NetPlayerIndex; nothing without one.
    void AcceptClientPlayer(APlayerController* PC, UNetConnection* Connection) override;
    // Lets go of the controller, package map and driver; the parent owns link and channels.
    void Cleanup() override;
};
