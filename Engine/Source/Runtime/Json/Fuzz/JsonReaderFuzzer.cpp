// Feeds arbitrary bytes to the JSON reader and tree builder, then writes the tree back out
// and reads it again: the reader must never crash, and what the writer produces must read
// back as the same tree.
#include "Json.h"
#include "JsonTreeWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using JsonTreeWriter::WriteRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // An odd first byte takes the rest as UTF-16 units, as text loaded from a file; an even
    // one takes each byte as a character, which reaches the grammar far more often.
    FString Content;
    if (Size == 0)
    {
        return 0;
    }
    const bool bWide = (Data[0] & 1) != 0;
    ++Data;
    --Size;
    Content.Reserve(int32(Size));
    const size_t Step = bWide ? 2 : 1;
    for (size_t Index = 0; Index + Step <= Size; Index += Step)
    {
        const TCHAR Unit = bWide ? TCHAR(Data[Index] | (Data[Index + 1] << 8)) : TCHAR(Data[Index]);
        if (Unit != 0)
        {
            Content.AppendChar(Unit);
        }
    }

    TSharedPtr<FJsonRecord> Root;
    if (!FJsonTreeBuilder::ReadObject(FJsonStringPullReader::Create(Content), Root))
    {
        return 0;
    }

    FString Written;
    TSharedPtr<FJsonEmitter> Writer = FJsonStringEmitter::Create(&Written);
    Writer->WriteObjectStart();
    WriteRecord(*Writer, *Root);
    Writer->WriteObjectEnd();
    if (!Writer->Close())
    {
        std::abort();
    }
    TSharedPtr<FJsonRecord> Again;
    if (!FJsonTreeBuilder::ReadObject(FJsonStringPullReader::Create(Written), Again)
        || !JsonTreeCompare::IsSameRecord(*Root, *Again))
    {
        std::abort();
    }
    return 0;
}
