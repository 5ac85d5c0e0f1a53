// Linux-side checks for the WinSock layer's tests. They live in their own translation unit
// because the Linux socket headers and the layer's declarations cannot meet in one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LinuxProbe
{
    // True when the descriptor is closed in child processes.
    bool IsCloseOnExec(std::uintptr_t Socket);
    // The kernel's host name.
    std::string HostName();
    // Every IPv4 address of the machine's interfaces, in host order.
    std::vector<std::uint32_t> InterfaceAddressesIPv4();
    // The Linux socket type (1 stream, 2 datagram) of a descriptor, -1 when it is none.
    int SocketType(std::uintptr_t Socket);
}
