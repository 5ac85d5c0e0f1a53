// The calls by which the socket layer routes receives through the loopback impairment.
#pragma once

#include "PosixSockets.h"

namespace WinSockCompat
{
    // PosixSockets::Receive, impaired while the hook is installed.
    int64_t ReceiveImpaired(int64_t Socket, void* Buffer, size_t Size, int Flags, PosixSockets::FAddress* OutFrom);
    // The socket is about to be closed: datagrams held for it are discarded.
    void ForgetImpairedSocket(int64_t Socket);
}
