// Event selection: WinSock's way of telling a program, through an event object, that
// something happened on a socket. One watcher thread waits on an edge-triggered epoll set
// of every socket with a selection and records the network events as WinSock does:
// - read, accept and write are each recorded once and then not again until the program
//   re-enables them (a receive, an accept, a send that would block); a re-enabling call
//   records the event at once when more is already waiting;
// - connect is recorded when a non-blocking connect ends, with its error;
// - close is recorded once, when the peer ends a connected stream (error 0, or
//   WSAECONNRESET when it reset it);
// - a datagram socket's queued error (a port-unreachable reply) counts as readable, as the
//   next receive reports it.
// A stream socket that is neither listening, connecting nor connected reports nothing
// (Linux calls a fresh socket writable and hung up).
//
// The selections live in one table under one lock; the watcher, the socket calls' hooks
// and the program's calls all take it. Epoll entries carry a generation with the
// descriptor, so an event of a socket closed meanwhile never reaches a later socket that
// reuses the number. The watcher and the table are never destroyed: the thread may still
// run while the process exits.
#include "PosixSockets.h"
#include "PosixSocketState.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace PosixSockets::SocketState
{
    std::atomic<uint8_t> GSocketFlags[TrackedSockets];
}

namespace PosixSockets
{
    using namespace SocketState;

    namespace
    {
        constexpr int WsaInvalid = 10022;
        constexpr int WsaNotSocket = 10038;
                constexpr int WsaConnectionReset = 10054;

        struct FSelection
        {
            uint32_t Generation = 0;
            uint32_t Mask = 0;
            void (*Signal)(void*) = nullptr;
            void* Context = nullptr;
            uint32_t Recorded = 0;
            int Errors[EventBitCount] = {};
            bool bReadEnabled = true;
            bool bWriteEnabled = true;
            bool bAcceptEnabled = true;
            bool bCloseReported = false;
            bool bListening = false;
            bool bDatagram = false;
            bool bConnected = false;
        };

        struct FWatcher
        {
            pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;
            std::unordered_map<int, FSelection> Selections;
            int Epoll = -1;
            uint32_t NextGeneration = 1;
            bool bStarted = false;
        };

        FWatcher& Watcher()
        {
            static FWatcher* const Instance = new FWatcher();
            return *Instance;
        }

        class FWatcherLock
        {
        public:
            FWatcherLock() { pthread_mutex_lock(&Watcher().Lock); }
            ~FWatcherLock() { pthread_mutex_unlock(&Watcher().Lock); }
            FWatcherLock(const FWatcherLock&) = delete;
            FWatcherLock& operator=(const FWatcherLock&) = delete;
        };

        // With the lock held.
        void Record(FSelection& Selection, int Bit, int Error)
        {
            const uint32_t Flag = 1u << Bit;
            if ((Selection.Mask & Flag) == 0)
            {
                return;
            }
            Selection.Recorded |= Flag;
            Selection.Errors[Bit] = Error;
            Selection.Signal(Selection.Context);
        }

        bool HasPendingStreamData(int Fd)
        {
            int Bytes = 0;
            return ::ioctl(Fd, FIONREAD, &Bytes) == 0 && Bytes > 0;
        }

        short PollNow(int Fd, short Events)
        {
            pollfd Poll = { Fd, Events, 0 };
            return ::poll(&Poll, 1, 0) > 0 ? Poll.revents : 0;
        }

        // Turns the readiness epoll reported into WinSock's events. With the lock held.
        void HandleReadiness(int Fd, FSelection& Selection, uint32_t Events)
        {
            if (HasFlag(Fd, ConnectingFlag))
            {
                // The readiness may be older than the connect (a fresh socket reads as
                // writable and hung up): only the socket's own state tells how it ended.
                int Error = 0;
                socklen_t Length = sizeof(Error);
                ::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Length);
                if (Error != 0)
                {
                    ClearFlag(Fd, ConnectingFlag);
                    Record(Selection, EventConnectBit, WinSockErrorFromErrno(Error));
                    return;
                }
                sockaddr_storage Peer;
                socklen_t PeerLength = sizeof(Peer);
                if (::getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &PeerLength) != 0)
                {
                    return;
                }
                ClearFlag(Fd, ConnectingFlag);
                Selection.bConnected = true;
                Record(Selection, EventConnectBit, 0);
                // What is true now, not what the old readiness said (poll and epoll share the bits).
                Events = static_cast<uint16_t>(PollNow(Fd, POLLIN | POLLOUT | POLLRDHUP));
            }
            if (Selection.bListening)
            {
                if ((Events & EPOLLIN) != 0 && Selection.bAcceptEnabled)
                {
                    Selection.bAcceptEnabled = false;
                    Record(Selection, EventAcceptBit, 0);
                }
                return;
            }
            if (Selection.bDatagram)
            {
                if ((Events & (EPOLLIN | EPOLLERR)) != 0 && Selection.bReadEnabled)
                {
                    Selection.bReadEnabled = false;
                    Record(Selection, EventReadBit, 0);
                }
                if ((Events & EPOLLOUT) != 0 && Selection.bWriteEnabled)
                {
                    Selection.bWriteEnabled = false;
                    Record(Selection, EventWriteBit, 0);
                }
                return;
            }
            if (!Selection.bConnected)
            {
                return;
            }
            if ((Events & EPOLLIN) != 0 && Selection.bReadEnabled && HasPendingStreamData(Fd))
            {
                Selection.bReadEnabled = false;
                Record(Selection, EventReadBit, 0);
            }
            if ((Events & EPOLLOUT) != 0 && (Events & (EPOLLERR | EPOLLHUP)) == 0 && Selection.bWriteEnabled)
            {
                Selection.bWriteEnabled = false;
                Record(Selection, EventWriteBit, 0);
            }
            if ((Events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0 && !Selection.bCloseReported)
            {
                Selection.bCloseReported = true;
                Record(Selection, EventCloseBit, (Events & EPOLLERR) != 0 ? WsaConnectionReset : 0);
            }
        }

        void* WatchSockets(void*)
        {
            FWatcher& State = Watcher();
            epoll_event Events[32];
            for (;;)
            {
                const int Count = ::epoll_wait(State.Epoll, Events, 32, -1);
                if (Count < 0)
                {
                    continue;
                }
                FWatcherLock Lock;
                for (int Index = 0; Index < Count; ++Index)
                {
                    const int Fd = static_cast<int>(Events[Index].data.u64 & 0xFFFFFFFFu);
                    const uint32_t Generation = static_cast<uint32_t>(Events[Index].data.u64 >> 32);
                    auto Found = State.Selections.find(Fd);
                    if (Found != State.Selections.end() && Found->second.Generation == Generation)
                    {
                        HandleReadiness(Fd, Found->second, Events[Index].events);
                    }
                }
            }
            return nullptr;
        }

        // Makes the epoll set and the watcher on first use. With the lock held.
        bool StartWatcher()
        {
            FWatcher& State = Watcher();
            if (State.bStarted)
            {
                return true;
            }
            State.Epoll = ::epoll_create1(EPOLL_CLOEXEC);
            if (State.Epoll < 0)
            {
                return false;
            }
            pthread_attr_t Attributes;
            pthread_attr_init(&Attributes);
            pthread_attr_setdetachstate(&Attributes, PTHREAD_CREATE_DETACHED);
            pthread_t Thread;
            const int Result = ::pthread_create(&Thread, &Attributes, &WatchSockets, nullptr);
            pthread_attr_destroy(&Attributes);
            if (Result != 0)
            {
                ::close(State.Epoll);
                State.Epoll = -1;
                return false;
            }
            pthread_setname_np(Thread, "WinSockEvents");
            State.bStarted = true;
            return true;
        }

        // Ends a selection. With the lock held.
        void RemoveSelection(int Fd)
        {
            FWatcher& State = Watcher();
            if (State.Selections.erase(Fd) != 0)
            {
                ::epoll_ctl(State.Epoll, EPOLL_CTL_DEL, Fd, nullptr);
            }
            ClearFlag(Fd, EventSelectFlag);
        }

        FSelection* FindSelection(int Fd)
        {
            auto Found = Watcher().Selections.find(Fd);
            return Found != Watcher().Selections.end() ? &Found->second : nullptr;
        }
    }

    int64_t SelectEvents(int64_t Socket, uint32_t Mask, void (*Signal)(void*), void* Context)
    {
        if (!IsSocket(Socket))
        {
            return -static_cast<int64_t>(WsaNotSocket);
        }
        const int Fd = static_cast<int>(Socket);
        if (Fd >= TrackedSockets || (Mask != 0 && Signal == nullptr))
        {
            return -static_cast<int64_t>(WsaInvalid);
        }
        const int64_t NonBlocking = SetNonBlocking(Socket, true);
        if (NonBlocking < 0)
        {
            return NonBlocking;
        }
        FWatcherLock Lock;
        RemoveSelection(Fd);
        if (Mask == 0)
        {
            return 0;
        }
        if (!StartWatcher())
        {
            return -static_cast<int64_t>(10055);
        }
        FSelection Selection;
        Selection.Generation = Watcher().NextGeneration++;
        Selection.Mask = Mask;
        Selection.Signal = Signal;
        Selection.Context = Context;
        int Value = 0;
        socklen_t Length = sizeof(Value);
        Selection.bListening = ::getsockopt(Fd, SOL_SOCKET, SO_ACCEPTCONN, &Value, &Length) == 0 && Value != 0;
        Length = sizeof(Value);
        Selection.bDatagram = ::getsockopt(Fd, SOL_SOCKET, SO_TYPE, &Value, &Length) == 0 && Value == SOCK_DGRAM;
        sockaddr_storage Peer;
        socklen_t PeerLength = sizeof(Peer);
        Selection.bConnected = ::getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &PeerLength) == 0;
        Watcher().Selections[Fd] = Selection;
        AddFlag(Fd, EventSelectFlag);

        // Adding reports what is ready already, once.
        epoll_event Event = {};
        Event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        Event.data.u64 = (static_cast<uint64_t>(Selection.Generation) << 32) | static_cast<uint32_t>(Fd);
        if (::epoll_ctl(Watcher().Epoll, EPOLL_CTL_ADD, Fd, &Event) != 0)
        {
            const int Errno = errno;
            Watcher().Selections.erase(Fd);
            ClearFlag(Fd, EventSelectFlag);
            return -static_cast<int64_t>(WinSockErrorFromErrno(Errno));
        }
        return 0;
    }

    int64_t TakeEvents(int64_t Socket, uint32_t& OutEvents, int OutErrors[EventBitCount])
    {
        if (!IsSocket(Socket))
        {
            return -static_cast<int64_t>(WsaNotSocket);
        }
        OutEvents = 0;
        std::memset(OutErrors, 0, sizeof(int) * EventBitCount);
        FWatcherLock Lock;
        if (FSelection* Selection = FindSelection(static_cast<int>(Socket)))
        {
            OutEvents = Selection->Recorded;
            std::memcpy(OutErrors, Selection->Errors, sizeof(Selection->Errors));
            Selection->Recorded = 0;
            std::memset(Selection->Errors, 0, sizeof(Selection->Errors));
        }
        return 0;
    }

    namespace SocketState
    {
        void OnClosing(int Fd)
        {
            if (!HasFlag(Fd, EventSelectFlag))
            {
                return;
            }
            FWatcherLock Lock;
            RemoveSelection(Fd);
        }

        void OnReceiveCalled(int Fd)
        {
            if (!HasFlag(Fd, EventSelectFlag))
            {
                return;
            }
            FWatcherLock Lock;
            FSelection* Selection = FindSelection(Fd);
            if (Selection == nullptr || Selection->bListening)
            {
                return;
            }
            Selection->bReadEnabled = true;
            const bool bMore = Selection->bDatagram ? (PollNow(Fd, POLLIN) & (POLLIN | POLLERR)) != 0
                                                    : (Selection->bConnected && HasPendingStreamData(Fd));
            if (bMore)
            {
                Selection->bReadEnabled = false;
                Record(*Selection, EventReadBit, 0);
            }
        }

        void OnAcceptCalled(int Fd)
        {
            if (!HasFlag(Fd, EventSelectFlag))
            {
                return;
            }
            FWatcherLock Lock;
            FSelection* Selection = FindSelection(Fd);
            if (Selection == nullptr || !Selection->bListening)
            {
                return;
            }
            Selection->bAcceptEnabled = true;
            if ((PollNow(Fd, POLLIN) & POLLIN) != 0)
            {
                Selection->bAcceptEnabled = false;
                Record(*Selection, EventAcceptBit, 0);
            }
        }

        void OnSendWouldBlock(int Fd)
        {
            if (!HasFlag(Fd, EventSelectFlag))
            {
                return;
            }
            FWatcherLock Lock;
            FSelection* Selection = FindSelection(Fd);
            if (Selection == nullptr)
            {
                return;
            }
            Selection->bWriteEnabled = true;
            // Room may have come before the watcher could see the flag.
            if ((PollNow(Fd, POLLOUT) & POLLOUT) != 0)
            {
                Selection->bWriteEnabled = false;
                Record(*Selection, EventWriteBit, 0);
            }
        }

        void OnConnected(int Fd)
        {
            if (!HasFlag(Fd, EventSelectFlag))
            {
                return;
            }
            FWatcherLock Lock;
            FSelection* Selection = FindSelection(Fd);
            // The watcher may have told of it already.
            if (Selection == nullptr || !HasFlag(Fd, ConnectingFlag))
            {
                return;
            }
            ClearFlag(Fd, ConnectingFlag);
            Selection->bConnected = true;
            Record(*Selection, EventConnectBit, 0);
        }
    }
}
