// The datagram buffer of the session finder. The storage is the datagram as it goes on the
// wire: bytes 0 to 3 hold the used length (header included, little-endian), bytes 4 and 5
// are reserved, the payload starts at byte 6. Reads never go past the readable length: the
// smaller of the used length and the bytes actually received (for a datagram that was
// received) or the used length (for one that was built). Bounds are compared in 64 bits, so
// a length taken from a datagram cannot wrap them.
#pragma once

#include "CoreTypes.h"

class Net_Buffer
{
public:
    static constexpr uint32 Header_Size = 6;

    // Capacity: the smallest power of two not below Requested_Capacity (at least 8, room
    // for the header).
    explicit Net_Buffer(uint32 Requested_Capacity = 16);
    ~Net_Buffer();
    // A deep copy of the fields and of the whole storage.
    Net_Buffer(const Net_Buffer& Other);
    Net_Buffer& operator=(const Net_Buffer& Other);

    // Writes at the end of the used bytes, growing the storage by doubling. A write that
    // would take the buffer past 1 GiB writes nothing and clears ok.
    void Write_UInt32(uint32 Value);
    void Write_Int32(int32 Value) { Write_UInt32(static_cast<uint32>(Value)); }
    void Write_Bytes(const void* Bytes, uint32 Count);

    // Read from the read position: false (and ok cleared) when not ok or the value does
    // not lie within the readable length.
    bool Read_UInt32(uint32& Out);
    bool Read_Int32(int32& Out);
    // A 32-bit length n, then n bytes, returned as a view into the storage. A length of 0
    // or a failed read of it gives 0 bytes; n bytes beyond the readable length clear ok
    // and give 0 bytes.
    void Read_String(const uint8*& Out_Bytes, uint32& Out_Count);

    // Receiving: sets the used length to Count, grows the storage to hold it and answers
    // where the datagram goes (from byte 0, over the header); null when Count is too large.
    uint8* Prepare_Receive(uint32 Count);
    // The datagram arrived with Received bytes: read afresh from the start of the payload.
    void Finish_Receive(uint32 Received);

    uint32 Get_Used_Length() const;
    uint32 Get_Readable_Length() const;
    uint32 Get_Capacity() const { return m_Capacity; }
    uint32 Get_Read_Position() const { return m_Read_Position; }
    const uint8* Get_Data() const { return m_Storage; }
    bool Is_Ok() const { return m_bOk; }

private:
    bool Reserve(uint32 Count);
    void Set_Used_Length(uint32 Length);
    bool Fits(uint32 Count) const;

    bool m_bOk = true;
    uint32 m_Read_Position = 0;
    uint8* m_Storage = nullptr;
    uint32 m_Capacity = 0;
    uint32 m_Initial_Capacity = 0;
    // Bytes of the last receive; all ones for a built datagram.
    uint32 m_Received = 0xFFFFFFFFu;
};
