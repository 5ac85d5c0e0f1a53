// Test hook of the WinSock layer: a lossy network on loopback. While installed, every
// datagram that a sender in 127.0.0.0/8 (or ::1) delivers to a datagram socket of this
// process may be dropped, duplicated or handed over out of order by recvfrom, decided by a
// seeded generator so that a run can be repeated. Off until a test installs it; the engine
// never calls it.
//
// The impairment works on the receiving side: recvfrom takes up to ReorderWindow waiting
// datagrams from the socket and hands one of them over. A reader that polls until
// WSAEWOULDBLOCK therefore sees every datagram that was waiting (less the dropped ones) in
// the same round, and nothing is ever held back until more traffic comes. No datagram is
// handed over after more than ReorderWindow - 1 others that arrived after it. Readiness
// (select, event selection) reflects the socket itself, not the datagrams held here.
// Receives with flags, and datagrams from other senders, pass through untouched and in order.
#pragma once

#include <cstdint>

namespace WinSockCompat
{
    struct FImpairmentSettings
    {
        uint64_t Seed = 1;
        // Chances per datagram, 0..1.
        double DropChance = 0.10;
        double DuplicateChance = 0.05;
        // How many waiting datagrams one receive chooses from; 1 keeps the order.
        int ReorderWindow = 4;
    };

    struct FImpairmentCounts
    {
        // Loopback datagrams taken from sockets while the hook was installed.
        uint64_t Received = 0;
        uint64_t Dropped = 0;
        uint64_t Duplicated = 0;
        // Datagrams handed over before one that arrived earlier.
        uint64_t Reordered = 0;
    };

    // Starts impairing with a fresh generator and zero counts; replaces an earlier installation.
    void InstallImpairment(const FImpairmentSettings& Settings);
    // Stops impairing; datagrams still held are discarded.
    void RemoveImpairment();
    bool IsImpairmentInstalled();
    FImpairmentCounts GetImpairmentCounts();

    // Installs on construction and removes on destruction.
    class FScopedImpairment
    {
    public:
        explicit FScopedImpairment(const FImpairmentSettings& Settings) { InstallImpairment(Settings); }
        ~FScopedImpairment() { RemoveImpairment(); }
        FScopedImpairment(const FScopedImpairment&) = delete;
        FScopedImpairment& operator=(const FScopedImpairment&) = delete;
    };
}
