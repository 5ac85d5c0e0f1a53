/*
 * Implements the platform-independent parts of ISocketSubsystem: finding a subsystem through the
 * Sockets module, binding to the first free port in a range, the locked host-name cache, starting
 * a host resolve, and choosing the local address to bind to. ResolveHostAsync checks the cache
 * before it creates a pool request. ChooseBindAddress builds on ResolveLocalAddress, which reads
 * the MULTIHOME and PRIMARYNET command-line switches.
 */
#include "SocketSubsystem.h"

#include "HostResolve.h"
#include "Misc/CommandLine.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"
#include "Modules/ModuleManager.h"
#include "Socket.h"
#include "SocketsModule.h"

ISocketSubsystem* ISocketSubsystem::Get(const FName& SubsystemName)
{
    // Loaded once; the module stays for the rest of the run.
    static TSharedPtr<IModule> SocketsModule = FModuleManager::Get().LoadModule(FName(TEXT("Sockets")));
    if (!SocketsModule.IsValid())
    {
        return nullptr;
    }
    return static_cast<FSocketsModule*>(SocketsModule.Get())->FindSubsystem(SubsystemName);
}

int32 ISocketSubsystem::BindFirstFreePort(FSocket& Socket, FInternetAddress& Address, int32 PortCount, int32 PortIncrement)
{
    // Example: port 7777, PortCount 3 and PortIncrement 1 try 7777, 7778 and 7779; if all three
    // fail the result is 0 and Address is left at 7780. A PortCount of zero or less tries nothing.
    for (int32 Attempt = 0; Attempt < PortCount; ++Attempt)
    {
        if (Socket.Bind(Address))
        {
            const int32 BoundPort = Address.PortNumber();
            // Binding to port 0 leaves Address at 0, so the port the system picked is read back
            // from the socket.
            return BoundPort != 0 ? BoundPort : Socket.GetPortNo();
        }
        // Port 0 lets the system choose: one try is all there is.
        if (Address.PortNumber() == 0)
        {
            break;
        }
        Address.SetPortNumber(Address.PortNumber() + PortIncrement);
    }
    return 0;
}

void ISocketSubsystem::AddHostToCache(const ANSICHAR* HostName, const FInternetAddressPtr& Address)
{
    // The name is converted before the lock is taken, which keeps the critical section to the map
    // operation alone.
    const FString Name(HostName);
    FScopeLock Lock(&HostCacheLock);
    HostCache.Add(Name, Address);
}

bool ISocketSubsystem::FindHostInCache(const ANSICHAR* HostName, FInternetAddressPtr& OutAddress)
{
    const FString Name(HostName);
    FScopeLock Lock(&HostCacheLock);
    if (const FInternetAddressPtr* Found = HostCache.Find(Name))
    {
        // OutAddress shares the cached object; it does not get a copy of it.
        OutAddress = *Found;
        return true;
    }
    return false;
}

FHostResolveRequest* ISocketSubsystem::ResolveHostAsync(const ANSICHAR* HostName)
{
    FInternetAddressPtr Cached;
    if (FindHostInCache(HostName, Cached))
    {
        // A copy: the caller never holds the cached object itself.
        uint32 Ip = 0;
        Cached->HostOrderIp(Ip);
        return new FCachedHostResolve(NewAddress(Ip, Cached->PortNumber()));
    }
    // Start runs before the pointer is returned, so when there is no pool the request is already
    // done when the caller first sees it.
    FAsyncHostResolve* Request = new FAsyncHostResolve(HostName, this);
    Request->Start(GlobalThreadPool);
    return Request;
}

FInternetAddressPtr ISocketSubsystem::ResolveLocalAddress(FOutputDevice& Out, bool& bMayBindAll)
{
    // The any-address is the fallback: each path below either returns it unchanged or lets
    // SetAddress or GetHostByName overwrite it.
    FInternetAddressPtr Address = NewAddress(0, 0);
    Address->MakeAny();
    bMayBindAll = false;

    FString HostName;
    // A failed host-name lookup is only logged, and the code goes on with an empty name.
    if (!LocalHostName(HostName))
    {
        Out.Logf(TEXT("%s: gethostname failed (%s)"), ApiName(), TEXT(""));
    }

    TCHAR Home[256];
    if (FParser::Value(FCommandLine::Get(), TEXT("MULTIHOME="), Home, 256))
    {
        bool bValid = false;
        Address->SetAddress(Home, bValid);
        if (!bValid)
        {
            Out.Logf(TEXT("Invalid multihome IP address %s"), Home);
        }
        // MULTIHOME returns before the host-name lookup, so bMayBindAll stays false; an invalid
        // value leaves the any-address in place.
        return Address;
    }

    char HostNameText[256];
    int32 Length = 0;
    // Narrows the name to 7-bit ASCII for the ANSI resolver. Any other character becomes '?', and
    // at most 255 characters are kept so the terminator fits in the 256-byte buffer.
    for (; Length < HostName.Len() && Length < 255; ++Length)
    {
        const TCHAR Character = HostName[Length];
        HostNameText[Length] = Character < 128 ? static_cast<char>(Character) : '?';
    }
    HostNameText[Length] = 0;
    const ESocketErrorCode Error = GetHostByName(HostNameText, *Address);
    // HostNotFound is treated like success, so an unresolvable host name still allows binding to
    // all interfaces unless PRIMARYNET is given.
    if (Error != ESocketErrors::NoError && Error != ESocketErrors::HostNotFound)
    {
        Out.Logf(TEXT("GetHostByName failed (%s)"), TEXT(""));
    }
    else
    {
        bMayBindAll = !FParser::Param(FCommandLine::Get(), TEXT("PRIMARYNET"));
    }
    return Address;
}

FInternetAddressPtr ISocketSubsystem::ChooseBindAddress(FOutputDevice& Out)
{
    bool bMayBindAll = false;
    FInternetAddressPtr Address = ResolveLocalAddress(Out, bMayBindAll);
    if (bMayBindAll)
    {
        Address->MakeAny();
    }
    return Address;
}
