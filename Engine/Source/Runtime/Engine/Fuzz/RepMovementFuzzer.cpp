// Feeds arbitrary bits to the readers of the replicated movement record and the quantized
// vectors, as a connection would, then sends what was read again. Nothing may crash or read
// outside the buffer. The first byte chooses the reader.
#include "Engine/RepMovement.h"
#include "Net/NetSerialization.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"

#include <cstddef>
#include <cstdint>

namespace
{
template <class T>
void ReadAndSendAgain(FBitReader& Reader)
{
    T Value;
    bool bSuccess = false;
    Value.NetSerialize(Reader, nullptr, bSuccess);
    FBitWriter Writer(0, true);
    Value.NetSerialize(Writer, nullptr, bSuccess);
    FBitReader Again(Writer.GetData(), Writer.GetNumBits());
    T Received;
    Received.NetSerialize(Again, nullptr, bSuccess);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0 || Size > 1 << 16)
    {
        return 0;
    }
    FBitReader Reader(Data + 1, int64(Size - 1) * 8);
    switch (Data[0] % 5)
    {
    case 0: ReadAndSendAgain<FRepMovement>(Reader); break;
    case 1: ReadAndSendAgain<FVector_NetQuantize>(Reader); break;
    case 2: ReadAndSendAgain<FVector_NetQuantize10>(Reader); break;
    case 3: ReadAndSendAgain<FVector_NetQuantize100>(Reader); break;
    default: ReadAndSendAgain<FVector_NetQuantizeNormal>(Reader); break;
    }
    return 0;
}
