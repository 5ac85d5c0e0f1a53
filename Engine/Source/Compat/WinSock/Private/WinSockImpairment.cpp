// The loopback impairment: per socket, a short queue of datagrams already taken from the
// socket. A receive first tops the queue up (without blocking) to the reorder window, then
// hands over one of its leading loopback datagrams, possibly dropping or duplicating it.
// Each queued datagram counts how often a later one went before it; at ReorderWindow - 1 it
// goes next, which bounds the reordering.
#include "WinSockImpairment.h"
#include "WinSockImpairmentHooks.h"

#include "WinSock2.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace WinSockCompat
{
    namespace
    {
        // Larger than any datagram, so that a held datagram is never cut short.
        constexpr size_t HeldDatagramLimit = 65536;

        struct FHeldDatagram
        {
            std::vector<uint8_t> Bytes;
            PosixSockets::FAddress From;
            // 0 for a datagram, else the negated error the socket reported in its place.
            int64_t Error = 0;
            int Skipped = 0;
            bool bImpairable = false;
        };

        struct FImpairmentState
        {
            std::mutex Mutex;
            std::atomic<bool> bInstalled{false};
            FImpairmentSettings Settings;
            FImpairmentCounts Counts;
            uint64_t Random = 0;
            std::unordered_map<int64_t, std::deque<FHeldDatagram>> Queues;
        };

        FImpairmentState& State()
        {
            static FImpairmentState Instance;
            return Instance;
        }

        bool IsLoopback(const PosixSockets::FAddress& Address)
        {
            if (Address.Family == PosixSockets::FamilyIPv4)
            {
                return Address.Bytes[0] == 127;
            }
            if (Address.Family == PosixSockets::FamilyIPv6)
            {
                static const uint8_t Loopback6[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
                return std::memcmp(Address.Bytes, Loopback6, 16) == 0;
            }
            return false;
        }

        // splitmix64: small, seedable with any value, and the same on every platform.
        uint64_t NextRandom(FImpairmentState& S)
        {
            uint64_t Z = (S.Random += 0x9E3779B97F4A7C15ull);
            Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
            Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
            return Z ^ (Z >> 31);
        }

        bool Chance(FImpairmentState& S, double Probability)
        {
            return static_cast<double>(NextRandom(S) >> 11) * (1.0 / 9007199254740992.0) < Probability;
        }

        // One receive from the socket into a held entry; false when nothing was taken (the
        // error is then in Entry.Error, with the sender when the socket named one).
        bool TakeFromSocket(int64_t Socket, int Flags, FHeldDatagram& Entry)
        {
            Entry.Bytes.resize(HeldDatagramLimit);
            const int64_t Result = PosixSockets::Receive(Socket, Entry.Bytes.data(), Entry.Bytes.size(), Flags, &Entry.From);
            if (Result < 0)
            {
                Entry.Bytes.clear();
                Entry.Error = Result;
                return false;
            }
            Entry.Bytes.resize(static_cast<size_t>(Result));
            Entry.bImpairable = IsLoopback(Entry.From);
            return true;
        }

        void NoteTaken(FImpairmentState& S, const FHeldDatagram& Entry)
        {
            if (Entry.bImpairable)
            {
                ++S.Counts.Received;
            }
        }

        // Tops the queue up to the window with what the socket has waiting, never blocking.
        // An error the socket reports is queued in its place and ends the filling.
        void FillQueue(FImpairmentState& S, int64_t Socket, std::deque<FHeldDatagram>& Queue)
        {
            const size_t Window = static_cast<size_t>(S.Settings.ReorderWindow);
            while (Queue.size() < Window && PosixSockets::PendingBytes(Socket) > 0)
            {
                FHeldDatagram Entry;
                const bool bTaken = TakeFromSocket(Socket, 0, Entry);
                NoteTaken(S, Entry);
                Queue.push_back(std::move(Entry));
                if (!bTaken)
                {
                    return;
                }
            }
        }

        // The queue index to hand over next: the first entry that has waited long enough,
        // else a random one among the leading impairable datagrams.
        size_t ChooseNext(FImpairmentState& S, std::deque<FHeldDatagram>& Queue)
        {
            const size_t Window = static_cast<size_t>(S.Settings.ReorderWindow);
            size_t Run = 0;
            while (Run < Queue.size() && Run < Window && Queue[Run].bImpairable && Queue[Run].Error == 0)
            {
                if (Queue[Run].Skipped >= S.Settings.ReorderWindow - 1)
                {
                    return Run;
                }
                ++Run;
            }
            if (Run <= 1)
            {
                return 0;
            }
            const size_t Index = static_cast<size_t>(NextRandom(S) % Run);
            for (size_t Earlier = 0; Earlier < Index; ++Earlier)
            {
                ++Queue[Earlier].Skipped;
            }
            if (Index != 0)
            {
                ++S.Counts.Reordered;
            }
            return Index;
        }

        int64_t HandOver(const FHeldDatagram& Entry, void* Buffer, size_t Size, PosixSockets::FAddress* OutFrom)
        {
            if (OutFrom != nullptr)
            {
                *OutFrom = Entry.From;
            }
            if (Entry.Error != 0)
            {
                return Entry.Error;
            }
            const size_t Copied = Entry.Bytes.size() < Size ? Entry.Bytes.size() : Size;
            if (Copied > 0)
            {
                std::memcpy(Buffer, Entry.Bytes.data(), Copied);
            }
            if (Entry.Bytes.size() > Size)
            {
                return -static_cast<int64_t>(WSAEMSGSIZE);
            }
            return static_cast<int64_t>(Entry.Bytes.size());
        }
    }

    void InstallImpairment(const FImpairmentSettings& Settings)
    {
        FImpairmentState& S = State();
        std::lock_guard<std::mutex> Lock(S.Mutex);
        S.Settings = Settings;
        if (S.Settings.ReorderWindow < 1)
        {
            S.Settings.ReorderWindow = 1;
        }
        S.Counts = FImpairmentCounts();
        S.Random = Settings.Seed;
        S.Queues.clear();
        S.bInstalled.store(true, std::memory_order_release);
    }

    void RemoveImpairment()
    {
        FImpairmentState& S = State();
        std::lock_guard<std::mutex> Lock(S.Mutex);
        S.bInstalled.store(false, std::memory_order_release);
        S.Queues.clear();
    }

    bool IsImpairmentInstalled()
    {
        return State().bInstalled.load(std::memory_order_acquire);
    }

    FImpairmentCounts GetImpairmentCounts()
    {
        FImpairmentState& S = State();
        std::lock_guard<std::mutex> Lock(S.Mutex);
        return S.Counts;
    }

    int64_t ReceiveImpaired(int64_t Socket, void* Buffer, size_t Size, int Flags, PosixSockets::FAddress* OutFrom)
    {
        FImpairmentState& S = State();
        if (!S.bInstalled.load(std::memory_order_acquire) || Flags != 0 || !PosixSockets::IsDatagram(Socket))
        {
            return PosixSockets::Receive(Socket, Buffer, Size, Flags, OutFrom);
        }
        for (;;)
        {
            {
                std::lock_guard<std::mutex> Lock(S.Mutex);
                if (!S.bInstalled.load(std::memory_order_relaxed))
                {
                    break;
                }
                std::deque<FHeldDatagram>& Queue = S.Queues[Socket];
                FillQueue(S, Socket, Queue);
                if (!Queue.empty())
                {
                    const size_t Index = ChooseNext(S, Queue);
                    FHeldDatagram Entry = std::move(Queue[Index]);
                    Queue.erase(Queue.begin() + static_cast<std::ptrdiff_t>(Index));
                    if (Entry.bImpairable && Entry.Error == 0)
                    {
                        if (Chance(S, S.Settings.DropChance))
                        {
                            ++S.Counts.Dropped;
                            continue;
                        }
                        if (Chance(S, S.Settings.DuplicateChance))
                        {
                            ++S.Counts.Duplicated;
                            FHeldDatagram Copy = Entry;
                            Copy.Skipped = 0;
                            const size_t Limit = Queue.size() < static_cast<size_t>(S.Settings.ReorderWindow - 1)
                                ? Queue.size() : static_cast<size_t>(S.Settings.ReorderWindow - 1);
                            const size_t At = static_cast<size_t>(NextRandom(S) % (Limit + 1));
                            Queue.insert(Queue.begin() + static_cast<std::ptrdiff_t>(At), std::move(Copy));
                        }
                    }
                    return HandOver(Entry, Buffer, Size, OutFrom);
                }
            }
            // Nothing held: one receive as the caller asked for it (it blocks on a blocking
            // socket), outside the lock so that other sockets are not held up.
            FHeldDatagram Entry;
            if (!TakeFromSocket(Socket, Flags, Entry))
            {
                return HandOver(Entry, Buffer, Size, OutFrom);
            }
            std::lock_guard<std::mutex> Lock(S.Mutex);
            if (!S.bInstalled.load(std::memory_order_relaxed))
            {
                return HandOver(Entry, Buffer, Size, OutFrom);
            }
            NoteTaken(S, Entry);
            S.Queues[Socket].push_back(std::move(Entry));
        }
        return PosixSockets::Receive(Socket, Buffer, Size, Flags, OutFrom);
    }

    void ForgetImpairedSocket(int64_t Socket)
    {
        FImpairmentState& S = State();
        if (!S.bInstalled.load(std::memory_order_acquire))
        {
            return;
        }
        std::lock_guard<std::mutex> Lock(S.Mutex);
        S.Queues.erase(Socket);
    }
}
