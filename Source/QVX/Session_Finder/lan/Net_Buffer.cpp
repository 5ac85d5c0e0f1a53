/*
 * Implements the growable wire buffer. The used length lives in the first four storage bytes,
 * writes append after it through Reserve, and reads move m_Read_Position forward from the payload
 * start while Fits checks each one against Get_Readable_Length. A receive is two calls:
 * Prepare_Receive sizes the storage and points the socket at byte 0, then Finish_Receive records
 * how many bytes came and resets reading.
 */
#include "Session_Finder/lan/Net_Buffer.h"

#include "HAL/Memory.h"

#include <cstring>

namespace
{
    // Growth stops at 1 GiB; Reserve and Prepare_Receive refuse anything above it.
    constexpr uint64 Largest_Capacity = 1ull << 30;

    uint32 Power_Of_Two_Not_Below(uint32 Value)
    {
        // Doubling starts at 8: a request of 20 gives 32, 16 gives 16, and 0 gives 8, which still
        // holds the 6-byte header.
        uint32 Capacity = 8;
        while (Capacity < Value && Capacity < Largest_Capacity)
        {
            Capacity *= 2;
        }
        return Capacity;
    }
}

Net_Buffer::Net_Buffer(uint32 Requested_Capacity)
{
    m_Capacity = Power_Of_Two_Not_Below(Requested_Capacity);
    m_Initial_Capacity = m_Capacity;
    m_Storage = static_cast<uint8*>(FMemory::Malloc(m_Capacity));
    std::memset(m_Storage, 0, m_Capacity);
    // A new buffer's used length is just the header, so the first write lands at byte 6.
    Set_Used_Length(Header_Size);
}

Net_Buffer::~Net_Buffer()
{
    FMemory::Free(m_Storage);
}

Net_Buffer::Net_Buffer(const Net_Buffer& Other)
    : m_bOk(Other.m_bOk)
    , m_Read_Position(Other.m_Read_Position)
    , m_Capacity(Other.m_Capacity)
    , m_Initial_Capacity(Other.m_Initial_Capacity)
    , m_Received(Other.m_Received)
{
    m_Storage = static_cast<uint8*>(FMemory::Malloc(m_Capacity));
    // The whole capacity is copied, not only the used bytes, so the copy's header and later reads
    // match the source.
    std::memcpy(m_Storage, Other.m_Storage, m_Capacity);
}

Net_Buffer& Net_Buffer::operator=(const Net_Buffer& Other)
{
    if (this != &Other)
    {
        // The new storage is filled before the old one is freed, so the object never points at
        // freed memory.
        uint8* Storage = static_cast<uint8*>(FMemory::Malloc(Other.m_Capacity));
        std::memcpy(Storage, Other.m_Storage, Other.m_Capacity);
        FMemory::Free(m_Storage);
        m_Storage = Storage;
        m_bOk = Other.m_bOk;
        m_Read_Position = Other.m_Read_Position;
        m_Capacity = Other.m_Capacity;
        m_Initial_Capacity = Other.m_Initial_Capacity;
        m_Received = Other.m_Received;
    }
    return *this;
}

uint32 Net_Buffer::Get_Used_Length() const
{
    uint32 Length;
    std::memcpy(&Length, m_Storage, sizeof(Length));
    return Length;
}

void Net_Buffer::Set_Used_Length(uint32 Length)
{
    std::memcpy(m_Storage, &Length, sizeof(Length));
}

uint32 Net_Buffer::Get_Readable_Length() const
{
    uint32 Readable = Get_Used_Length();
    if (m_Received < Readable)
    {
        Readable = m_Received;
    }
    // If the header claims 40 bytes but only 20 were received, 20 are readable. A built buffer
    // (m_Received all ones) reads its used length, and capacity caps either case.
    return Readable < m_Capacity ? Readable : m_Capacity;
}

bool Net_Buffer::Reserve(uint32 Count)
{
    // The sum is taken in 64 bits so a large Count cannot wrap. With 14 bytes used and a capacity
    // of 16, a Count of 10 needs 24, and capacity doubles to 32.
    const uint64 Needed = uint64(Get_Used_Length()) + Count;
    if (Needed > Largest_Capacity)
    {
        m_bOk = false;
        return false;
    }
    uint64 Capacity = m_Capacity;
    while (Needed > Capacity)
    {
        Capacity *= 2;
    }
    if (Capacity != m_Capacity)
    {
        m_Storage = static_cast<uint8*>(FMemory::Realloc(m_Storage, static_cast<SIZE_T>(Capacity)));
        // Only the newly added tail is zeroed; existing bytes keep their values.
        std::memset(m_Storage + m_Capacity, 0, static_cast<size_t>(Capacity - m_Capacity));
        m_Capacity = static_cast<uint32>(Capacity);
    }
    return true;
}

void Net_Buffer::Write_UInt32(uint32 Value)
{
    Write_Bytes(&Value, sizeof(Value));
}

void Net_Buffer::Write_Bytes(const void* Bytes, uint32 Count)
{
    if (!Reserve(Count))
    {
        return;
    }
    const uint32 Used = Get_Used_Length();
    if (Count != 0)
    {
        std::memcpy(m_Storage + Used, Bytes, Count);
    }
    Set_Used_Length(Used + Count);
}

bool Net_Buffer::Fits(uint32 Count) const
{
    // Offsets count from byte 0, hence the header term. With 14 readable bytes and position 4, a
    // 4-byte read needs 6+4+4 = 14 and fits.
    return uint64(Header_Size) + m_Read_Position + Count <= Get_Readable_Length();
}

bool Net_Buffer::Read_UInt32(uint32& Out)
{
    if (!m_bOk || !Fits(sizeof(uint32)))
    {
        m_bOk = false;
        return false;
    }
    std::memcpy(&Out, m_Storage + Header_Size + m_Read_Position, sizeof(Out));
    m_Read_Position += sizeof(uint32);
    return true;
}

bool Net_Buffer::Read_Int32(int32& Out)
{
    uint32 Value = 0;
    if (!Read_UInt32(Value))
    {
        return false;
    }
    Out = static_cast<int32>(Value);
    return true;
}

void Net_Buffer::Read_String(const uint8*& Out_Bytes, uint32& Out_Count)
{
    Out_Bytes = nullptr;
    Out_Count = 0;
    uint32 Count = 0;
    if (!Read_UInt32(Count) || Count == 0)
    {
        return;
    }
    if (!m_bOk || !Fits(Count))
    {
        m_bOk = false;
        return;
    }
    // The view stays valid only until a write or receive reallocates the storage.
    Out_Bytes = m_Storage + Header_Size + m_Read_Position;
    Out_Count = Count;
    m_Read_Position += Count;
}

uint8* Net_Buffer::Prepare_Receive(uint32 Count)
{
    if (Count > Largest_Capacity)
    {
        return nullptr;
    }
    uint64 Capacity = m_Capacity;
    while (Count > Capacity)
    {
        Capacity *= 2;
    }
    if (Capacity != m_Capacity)
    {
        m_Storage = static_cast<uint8*>(FMemory::Realloc(m_Storage, static_cast<SIZE_T>(Capacity)));
        m_Capacity = static_cast<uint32>(Capacity);
    }
    // The datagram itself then overwrites bytes 0 to 3 with its own length, and
    // Get_Readable_Length caps that by the received count.
    Set_Used_Length(Count);
    m_Read_Position = 0;
    return m_Storage;
}

void Net_Buffer::Finish_Receive(uint32 Received)
{
    m_Received = Received;
    // The ok flag is reset here, so a failed read in one datagram does not carry over into the
    // next.
    m_Read_Position = 0;
    m_bOk = true;
}
