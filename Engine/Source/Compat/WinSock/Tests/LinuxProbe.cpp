/*
 * Answers the layer's tests with the kernel's own view, calling Linux directly for descriptor
 * flags, the host name, interface addresses and socket type. Each function stands alone and shares
 * no state.
 */
#include "LinuxProbe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LinuxProbe
{
    bool IsCloseOnExec(std::uintptr_t Socket)
    {
        // F_GETFD gives -1 for a descriptor that is not open, which counts as not close-on-exec.
        const int Flags = fcntl(static_cast<int>(Socket), F_GETFD);
        return Flags >= 0 && (Flags & FD_CLOEXEC) != 0;
    }

    std::string HostName()
    {
        char Name[256] = {};
        // One byte is kept back so Name stays terminated even when the name is cut short.
        gethostname(Name, sizeof(Name) - 1);
        return Name;
    }

    std::vector<std::uint32_t> InterfaceAddressesIPv4()
    {
        std::vector<std::uint32_t> Out;
        ifaddrs* List = nullptr;
        if (getifaddrs(&List) != 0)
        {
            // A failed listing gives an empty list, not an error.
            return Out;
        }
        for (const ifaddrs* Entry = List; Entry != nullptr; Entry = Entry->ifa_next)
        {
            if (Entry->ifa_addr != nullptr && Entry->ifa_addr->sa_family == AF_INET)
            {
                Out.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(Entry->ifa_addr)->sin_addr.s_addr));
            }
        }
        freeifaddrs(List);
        return Out;
    }

    int SocketType(std::uintptr_t Socket)
    {
        int Type = 0;
        socklen_t Length = sizeof(Type);
        if (getsockopt(static_cast<int>(Socket), SOL_SOCKET, SO_TYPE, &Type, &Length) != 0)
        {
            return -1;
        }
        return Type;
    }
}
