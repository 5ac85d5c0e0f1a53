// What the Linux side of the WinSock layer knows of the descriptors it made, and the hooks
// by which socket calls keep the event selection (PosixEventSelect.cpp) up to date.
#pragma once

#include <atomic>
#include <cstdint>

namespace PosixSockets::SocketState
{
    // Datagram sockets (their error queue is read on receive); stream sockets whose
    // non-blocking connect is under way (an error on them is a failed connect, which
    // WinSock reports as an exception); sockets with an event selection. Descriptors from
    // TrackedSockets on carry no flags: they are asked for their type instead, are never
    // taken as connecting and cannot have an event selection.
    constexpr int TrackedSockets = 65536;
    constexpr uint8_t DatagramFlag = 1;
    constexpr uint8_t ConnectingFlag = 2;
    constexpr uint8_t EventSelectFlag = 4;

    extern std::atomic<uint8_t> GSocketFlags[TrackedSockets];

    inline void SetFlags(int Fd, uint8_t Flags)
    {
        if (Fd >= 0 && Fd < TrackedSockets)
        {
            GSocketFlags[Fd].store(Flags, std::memory_order_relaxed);
        }
    }

    inline bool HasFlag(int Fd, uint8_t Flag)
    {
        return Fd >= 0 && Fd < TrackedSockets && (GSocketFlags[Fd].load(std::memory_order_relaxed) & Flag) != 0;
    }

    inline void AddFlag(int Fd, uint8_t Flag)
    {
        if (Fd >= 0 && Fd < TrackedSockets)
        {
            GSocketFlags[Fd].fetch_or(Flag, std::memory_order_relaxed);
        }
    }

    inline void ClearFlag(int Fd, uint8_t Flag)
    {
        if (Fd >= 0 && Fd < TrackedSockets && (GSocketFlags[Fd].load(std::memory_order_relaxed) & Flag) != 0)
        {
            GSocketFlags[Fd].fetch_and(static_cast<uint8_t>(~Flag), std::memory_order_relaxed);
        }
    }

    // Hooks of the event selection; each does nothing for a socket without one.
    // The socket is about to be closed: its selection ends.
    void OnClosing(int Fd);
    // A receive or accept was made: reading (accepting) is reported again, at once when
    // more is waiting.
    void OnReceiveCalled(int Fd);
    void OnAcceptCalled(int Fd);
    // A send would have blocked: the next chance to write is reported.
    void OnSendWouldBlock(int Fd);
    // A connect completed at once.
    void OnConnected(int Fd);
}
