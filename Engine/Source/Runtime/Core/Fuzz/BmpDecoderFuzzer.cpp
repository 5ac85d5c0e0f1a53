// Feeds arbitrary bytes to the bitmap decoder: it must refuse or decode every input
// without reading outside it, and a decoded image must hold exactly its pixels.
#include "../Private/Windows/BmpDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FBmpImage Image;
    if (DecodeBmp(Data, static_cast<int64>(Size), Image, TEXT("fuzz input")))
    {
        if (Image.Width <= 0 || Image.Height <= 0
            || static_cast<int64>(Image.Pixels.Num()) != static_cast<int64>(Image.Width) * Image.Height * 4)
        {
            std::abort();
        }
    }
    return 0;
}
