// Feeds arbitrary datagrams to the advertisement reader as the auditor's receive path leaves
// them in its buffer: the reader must never read past the readable length, and a datagram it
// accepts must read back the same after being written again.
#include "Session_Finder/lan/Advertisement.h"
#include "Session_Finder/lan/Net_Buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 65536)
    {
        return 0;
    }
    Net_Buffer Buffer(16);
    uint8* Into = Buffer.Prepare_Receive(uint32(Size));
    if (Into == nullptr)
    {
        std::abort();
    }
    if (Size != 0)
    {
        std::memcpy(Into, Data, Size);
    }
    Buffer.Finish_Receive(uint32(Size));

    Advertisement Read;
    const bool bComplete = Read_Advertisement(Buffer, Read);
    if (uint64_t(Net_Buffer::Header_Size) + Buffer.Get_Read_Position() > uint64_t(Buffer.Get_Readable_Length()) + Net_Buffer::Header_Size
        || (bComplete && Net_Buffer::Header_Size + uint64_t(Buffer.Get_Read_Position()) > Buffer.Get_Readable_Length()))
    {
        std::abort();
    }
    if (!bComplete)
    {
        return 0;
    }
    // The name read holds only ASCII and '?', which converts to the same bytes.
    Net_Buffer Written(16);
    Write_Advertisement(Written, Read.Name, Read.Players_count, Read.Max_players);
    Written.Finish_Receive(Written.Get_Used_Length());
    Advertisement Again;
    if (!Read_Advertisement(Written, Again) || !(Again.Name.Equals(Read.Name)) || Again.Players_count != Read.Players_count
        || Again.Max_players != Read.Max_players)
    {
        std::abort();
    }
    return 0;
}
