// A net driver and connection without sockets for the network fuzzers: the driver is always
// usable and the connection drops what it sends.
#pragma once

#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "UObject/ObjectInitializer.h"

class UFuzzNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UFuzzNetDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineFuzz", "Engine")
public:
    explicit UFuzzNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    bool IsAvailable() const override { return true; }
    bool IsNetResourceValid() override { return true; }
};

class UFuzzNetConnection : public UNetConnection
{
    VT_DECLARE_CLASS(UFuzzNetConnection, UNetConnection, CLASS_Transient, 0, "/Script/EngineFuzz", "Engine")
public:
    explicit UFuzzNetConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    FString LowLevelGetRemoteAddress(bool) override { return TEXT("127.0.0.1:7777"); }
    FString LowLevelDescribe() override { return TEXT("127.0.0.1:7777"); }
    void LowLevelSend(void*, int32) override {}
};

// A rooted fuzz driver in the transient package that sends keep-alives every 0.2 s.
UFuzzNetDriver* NewFuzzNetDriver();

// A rooted fuzz connection of Driver, ready without a socket.
UFuzzNetConnection* NewFuzzNetConnection(UNetDriver* Driver);
// Cleans up and unroots a connection made by NewFuzzNetConnection; null is allowed.
void ReleaseFuzzNetConnection(UFuzzNetConnection* Connection);

// Start-up of a network fuzzer: command line, aborting error device, object system, and the
// classes of the control and actor channels its connections make; answers a new fuzz driver.
UFuzzNetDriver* StartNetFuzzer(UClass* ControlChannelClass, UClass* ActorChannelClass);
