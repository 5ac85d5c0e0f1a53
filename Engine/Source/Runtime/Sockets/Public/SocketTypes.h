// The value types of the socket layer: kinds, error codes and the enumerations of the
// socket operations.
#pragma once

#include "CoreTypes.h"

enum class ESocketKind : int32
{
    Unknown = 0,
    Datagram = 1,
    Streaming = 2,
};

// The engine's socket error code: 0 is no error. The codes follow WinSock's numbering
// (see ISocketSubsystem::MapErrorCode); the ones named here are those callers test for.
typedef int32 ESocketErrorCode;

namespace ESocketErrors
{
    constexpr ESocketErrorCode NoError = 0;
    constexpr ESocketErrorCode WouldBlock = 7;
    constexpr ESocketErrorCode MessageSize = 12;
    constexpr ESocketErrorCode ConnectionAborted = 25;
    constexpr ESocketErrorCode ConnectionReset = 26;
    constexpr ESocketErrorCode TimedOut = 32;
    constexpr ESocketErrorCode HostNotFound = 48;
    constexpr ESocketErrorCode NoData = 51;
}

// Receive flags: a bit set.
namespace EReceiveFlags
{
    enum Type : int32
    {
        None = 0,
        // Leave the data queued.
        PeekOnly = 2,
        // Wait until the whole buffer is filled.
        FillBuffer = 0x100,
    };
}

enum class EWaitCondition : int32
{
    Read = 0,
    Write = 1,
    ReadOrWrite = 2,
};

enum class EConnectionState : int32
{
    NotConnected = 0,
    Connected = 1,
    Broken = 2,
};

enum class ESocketStateQuery : int32
{
    Readable = 0,
    Writable = 1,
    InError = 2,
};

enum class ESocketProbeResult : int32
{
    Yes = 0,
    No = 1,
    Failed = 2,
};
