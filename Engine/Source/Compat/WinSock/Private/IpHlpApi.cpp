// The adapter list: the interface list is read once per call and laid out in the caller's
// buffer as adapter records, each followed by its name and its address records.
#include "IpHlpApi.h"

#include "PosixSockets.h"

#include <cstring>
#include <vector>

namespace
{
    // One interface as gathered: the first entry seen for its name supplies the adapter fields,
    // and Addresses collects, in arrival order, each address of the wanted family from all entries
    // with that name.
    struct FAdapter
    {
        PosixSockets::FInterfaceAddress Interface;
        std::vector<PosixSockets::FAddress> Addresses;
    };

    // Context handed through ListInterfaces to GatherInterface; Family is the caller's filter, and
    // AF_UNSPEC lets both families through.
    struct FGather
    {
        std::vector<FAdapter> Adapters;
        int Family;
    };

    // Called once per interface entry. Entries with the same name merge into one adapter by a
    // linear name search, so adapters keep the order in which each name first appears. An entry
    // without an address still creates its adapter, which is how an interface with no address ends
    // up listed with an empty address list.
    void GatherInterface(const PosixSockets::FInterfaceAddress& Entry, void* Context)
    {
        FGather& Gather = *static_cast<FGather*>(Context);
        FAdapter* Adapter = nullptr;
        for (FAdapter& Existing : Gather.Adapters)
        {
            if (std::strcmp(Existing.Interface.Name, Entry.Name) == 0)
            {
                Adapter = &Existing;
                break;
            }
        }
        if (Adapter == nullptr)
        {
            Gather.Adapters.emplace_back();
            // The pointer is taken after emplace_back, so a reallocation of the vector cannot
            // leave it dangling, and it is not kept past this call.
            Adapter = &Gather.Adapters.back();
            Adapter->Interface = Entry;
        }
        if (Entry.bHasAddress && (Gather.Family == AF_UNSPEC || Entry.Address.Family == Gather.Family))
        {
            Adapter->Addresses.push_back(Entry.Address);
        }
    }

    // Rounds up to a multiple of 8 so every piece placed in the caller's buffer starts 8-byte
    // aligned; for example 13 becomes (13 + 7) & ~7 = 16, while 16 stays 16.
    constexpr std::size_t AlignUp(std::size_t Value) { return (Value + 7) & ~static_cast<std::size_t>(7); }

    // Decides the DNS-eligible flag. IPv4 loopback (first byte 127) and link-local (169.254.x.x)
    // addresses are excluded. Any other family is treated as IPv6, where link-local (fe80::/10)
    // and ::1 are excluded.
    bool IsDnsEligible(const PosixSockets::FAddress& Address)
    {
        if (Address.Family == PosixSockets::FamilyIPv4)
        {
            return Address.Bytes[0] != 127 && !(Address.Bytes[0] == 169 && Address.Bytes[1] == 254);
        }
        static const uint8_t Loopback6[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
        // This tests the top ten bits: the first byte is 0xFE and the top two bits of the second
        // byte are 10. So fe80 matches and fec0 does not.
        const bool bLinkLocal = Address.Bytes[0] == 0xFE && (Address.Bytes[1] & 0xC0) == 0x80;
        return !bLinkLocal && std::memcmp(Address.Bytes, Loopback6, 16) != 0;
    }
}

// Two-call protocol: with a null Adapters or a too small *SizePointer the call returns
// ERROR_BUFFER_OVERFLOW with the size it needs, and the caller retries with a buffer at least that
// large. Each call reads the interface list afresh, so the list can grow between the calls and the
// second call can report overflow again.
ULONG GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved, PIP_ADAPTER_ADDRESSES Adapters, PULONG SizePointer)
{
    if (SizePointer == nullptr || Reserved != nullptr
        || (Family != static_cast<ULONG>(AF_INET) && Family != static_cast<ULONG>(AF_INET6) && Family != static_cast<ULONG>(AF_UNSPEC)))
    {
        return ERROR_INVALID_PARAMETER;
    }
    FGather Gather;
    Gather.Family = static_cast<int>(Family);
    if (!PosixSockets::ListInterfaces(&GatherInterface, &Gather))
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (Gather.Adapters.empty())
    {
        return ERROR_NO_DATA;
    }
    // Per adapter, one aligned record plus its name and terminator, also aligned, so "eth0" takes
    // AlignUp(5) = 8 bytes. Per address, one aligned unicast record plus room for a sockaddr_in6,
    // whatever the address family.
    std::size_t Needed = 0;
    for (const FAdapter& Adapter : Gather.Adapters)
    {
        Needed += AlignUp(sizeof(IP_ADAPTER_ADDRESSES)) + AlignUp(std::strlen(Adapter.Interface.Name) + 1);
        Needed += Adapter.Addresses.size() * (AlignUp(sizeof(IP_ADAPTER_UNICAST_ADDRESS)) + AlignUp(sizeof(sockaddr_in6)));
    }
    if (Adapters == nullptr || *SizePointer < Needed)
    {
        *SizePointer = static_cast<ULONG>(Needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    // Zeroing the whole region leaves every Next, FirstUnicastAddress and unset field null or
    // zero. The last adapter and each last address therefore end their lists without an explicit
    // terminator.
    std::memset(Adapters, 0, Needed);
    unsigned char* Cursor = reinterpret_cast<unsigned char*>(Adapters);
    IP_ADAPTER_ADDRESSES* Previous = nullptr;
    for (const FAdapter& Adapter : Gather.Adapters)
    {
        // Each adapter is laid out as its record, then its name, then one pair of unicast record
        // and sockaddr slot per address. The cursor advances by exactly the amounts summed above,
        // so it ends at Adapters + Needed.
        IP_ADAPTER_ADDRESSES* Record = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(Cursor);
        Cursor += AlignUp(sizeof(IP_ADAPTER_ADDRESSES));
        Record->Length = sizeof(IP_ADAPTER_ADDRESSES);
        Record->IfIndex = Adapter.Interface.Index;
        Record->IfType = Adapter.Interface.Type;
        Record->OperStatus = Adapter.Interface.bUp ? IfOperStatusUp : IfOperStatusDown;
        const std::size_t NameLength = std::strlen(Adapter.Interface.Name) + 1;
        // AdapterName and every lpSockaddr point into the caller's buffer, so they stay valid only
        // as long as that buffer does.
        Record->AdapterName = reinterpret_cast<char*>(Cursor);
        std::memcpy(Record->AdapterName, Adapter.Interface.Name, NameLength);
        Cursor += AlignUp(NameLength);
        IP_ADAPTER_UNICAST_ADDRESS* PreviousAddress = nullptr;
        for (const PosixSockets::FAddress& Address : Adapter.Addresses)
        {
            IP_ADAPTER_UNICAST_ADDRESS* Unicast = reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS*>(Cursor);
            Cursor += AlignUp(sizeof(IP_ADAPTER_UNICAST_ADDRESS));
            sockaddr* Socket = reinterpret_cast<sockaddr*>(Cursor);
            Cursor += AlignUp(sizeof(sockaddr_in6));
            Unicast->Length = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
            Unicast->Flags = IsDnsEligible(Address) ? IP_ADAPTER_ADDRESS_DNS_ELIGIBLE : 0;
            if (Address.Family == PosixSockets::FamilyIPv6)
            {
                sockaddr_in6* In6 = reinterpret_cast<sockaddr_in6*>(Socket);
                In6->sin6_family = AF_INET6;
                std::memcpy(&In6->sin6_addr, Address.Bytes, 16);
                In6->sin6_scope_id = Address.ScopeId;
                Unicast->Address.iSockaddrLength = sizeof(sockaddr_in6);
            }
            else
            {
                sockaddr_in* In4 = reinterpret_cast<sockaddr_in*>(Socket);
                In4->sin_family = AF_INET;
                std::memcpy(&In4->sin_addr, Address.Bytes, 4);
                Unicast->Address.iSockaddrLength = sizeof(sockaddr_in);
            }
            Unicast->Address.lpSockaddr = Socket;
            if (PreviousAddress != nullptr)
            {
                PreviousAddress->Next = Unicast;
            }
            else
            {
                Record->FirstUnicastAddress = Unicast;
            }
            PreviousAddress = Unicast;
        }
        // The first record sits at the start of the buffer, so the caller reaches it through
        // Adapters itself; only later records need a link from the one before.
        if (Previous != nullptr)
        {
            Previous->Next = Record;
        }
        Previous = Record;
    }
    *SizePointer = static_cast<ULONG>(Needed);
    return ERROR_SUCCESS;
}
