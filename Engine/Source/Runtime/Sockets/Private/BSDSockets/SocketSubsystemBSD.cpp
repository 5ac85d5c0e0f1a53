/*
 * Creates IPv4 sockets and wraps their handles in FSocketBSD objects that keep a pointer back to
 * this subsystem. It resolves host names to the first IPv4 address under a lock and builds
 * FInternetAddrBSD addresses. Sockets made here are freed through DeleteSocket, whose delete
 * closes the handle in the socket's destructor.
 */
#include "BSDSockets/SocketSubsystemBSD.h"

#include "BSDSockets/IPAddressBSD.h"
#include "BSDSockets/SocketsBSD.h"
#include "Misc/LogRedirector.h"
#include "UObject/VantorNames.h"

#include <cerrno>

FSocket* FSocketSubsystemBSD::NewSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP)
{
    SOCKET Socket = INVALID_SOCKET;
    ESocketKind Kind = ESocketKind::Unknown;
    // Only the datagram and stream type names make a handle; any other type leaves it invalid, and
    // null is returned.
    if (SocketType == FName(NAME_DGram))
    {
        Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        Kind = ESocketKind::Datagram;
    }
    else if (SocketType == FName(NAME_Stream))
    {
        Socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        Kind = ESocketKind::Streaming;
    }
    if (Socket == INVALID_SOCKET)
    {
        return nullptr;
    }
    return CreateBsdSocket(Socket, Kind, SocketDescription);
}

void FSocketSubsystemBSD::DeleteSocket(FSocket* Socket)
{
    delete Socket;
}

FSocketBSD* FSocketSubsystemBSD::CreateBsdSocket(SOCKET Socket, ESocketKind SocketKind, const FString& SocketDescription)
{
    // The socket keeps this pointer for Accept and Connect, so the subsystem must outlive every
    // socket it makes.
    return new FSocketBSD(Socket, SocketKind, SocketDescription, this);
}

ESocketErrorCode FSocketSubsystemBSD::TranslateResolveError(int32 Code)
{
    switch (Code)
    {
    case WSA_NOT_ENOUGH_MEMORY: return 27;
    case WSAEINVAL: return 5;
    case WSAESOCKTNOSUPPORT: return 16;
    case WSAEAFNOSUPPORT: return 19;
    case WSATYPE_NOT_FOUND: return 18;
    case WSAHOST_NOT_FOUND: return ESocketErrors::HostNotFound;
    case WSATRY_AGAIN: return 49;
    case WSANO_RECOVERY: return 50;
    // Any code not listed, including the 0 that getaddrinfo returns on success, gives 0.
    default: return 0;
    }
}

ESocketErrorCode FSocketSubsystemBSD::GetHostByName(const ANSICHAR* HostName, FInternetAddress& OutAddress)
{
    // Held across the whole lookup, so concurrent calls on the same subsystem wait for one
    // another.
    FScopeLock Lock(&ResolverLock);
    addrinfo Hints = {};
    Hints.ai_family = AF_INET;
    addrinfo* Results = nullptr;
    const ESocketErrorCode Error = TranslateResolveError(getaddrinfo(HostName, nullptr, &Hints, &Results));
    if (Error != 0)
    {
        freeaddrinfo(Results);
        return Error;
    }
    ESocketErrorCode Result = ESocketErrors::HostNotFound;
    // Takes the first IPv4 entry and sets only the address, so OutAddress keeps its port. With no
    // usable entry the result stays HostNotFound.
    for (const addrinfo* Entry = Results; Entry != nullptr; Entry = Entry->ai_next)
    {
        if (Entry->ai_family == AF_INET && Entry->ai_addr != nullptr)
        {
            const sockaddr_in* Address = reinterpret_cast<const sockaddr_in*>(Entry->ai_addr);
            OutAddress.SetAddress(ntohl(Address->sin_addr.s_addr));
            Result = ESocketErrors::NoError;
            break;
        }
    }
    freeaddrinfo(Results);
    return Result;
}

bool FSocketSubsystemBSD::LocalHostName(FString& OutHostName)
{
    char Buffer[256];
    if (gethostname(Buffer, 256) != 0)
    {
        return false;
    }
    OutHostName = FString(Buffer);
    return true;
}

FInternetAddressPtr FSocketSubsystemBSD::NewAddress(uint32 HostOrderAddress, int32 Port)
{
    // Address and port are given in host order; the setters convert them.
    FInternetAddressPtr Address(new FInternetAddrBSD());
    Address->SetAddress(HostOrderAddress);
    Address->SetPortNumber(Port);
    return Address;
}

ESocketErrorCode FSocketSubsystemBSD::LastError()
{
    return MapErrorCode(errno);
}

bool FSocketSubsystemBSD::ListAdapterAddresses(TArray<FInternetAddressPtr>& OutAddresses)
{
    bool bMayBindAll = false;
    // Always reports exactly one address, the local one that ResolveLocalAddress picks; its
    // bind-all flag is not passed on.
    OutAddresses.Add(ResolveLocalAddress(*GetGlobalLog(), bMayBindAll));
    return true;
}
