/*
 * Archives over a caller's byte array, with Offset as the shared read or write position.
 * FMemoryReader copies bytes out and refuses any read past the end. FMemoryWriter copies bytes in,
 * growing the array as it goes. Names travel as their text and are looked up, or added, in the
 * name table on load.
 */
#include "Serialization/MemoryArchive.h"

#include "HAL/Memory.h"
#include "Misc/FatalError.h"

FArchive& FMemoryArchive::SerializeName(FName& Value)
{
    if (IsLoading())
    {
        FString Text;
        SerializeStringOnArchive(*this, Text);
        // A failed string read leaves Value as it was.
        if (!HasError())
        {
            Value = FName(*Text, ENameFindMode::Add);
        }
    }
    else
    {
        FString Text = Value.ToString();
        SerializeStringOnArchive(*this, Text);
    }
    return *this;
}

void FMemoryArchive::Seek(int64 Position)
{
    // Only negative positions are refused here, so a writer may seek past its end.
    if (Position < 0)
    {
        SetError();
        return;
    }
    Offset = Position;
}

FMemoryReader::FMemoryReader(TArray<uint8>& InBytes, bool bIsPersistent)
    : FMemoryArchive(InBytes)
{
    SetIsLoading(true);
    SetIsPersistent(bIsPersistent);
}

void FMemoryReader::Serialize(void* Data, int64 Num)
{
    // Once the error is set, every later read does nothing and leaves Data unwritten.
    if (Num == 0 || HasError())
    {
        return;
    }
    // Example: with 10 bytes, Offset 8 and Num 4, the end would be 12, which is past 10, so the
    // error is set and Offset stays 8.
    if (Num < 0 || Offset < 0 || Offset + Num > int64(Bytes.Num()))
    {
        SetError();
        return;
    }
    FMemory::Memcpy(Data, Bytes.GetData() + Offset, SIZE_T(Num));
    Offset += Num;
}

void FMemoryReader::Seek(int64 Position)
{
    // Seeking to exactly the end is allowed, and the next non-empty read then fails.
    if (Position < 0 || Position > int64(Bytes.Num()))
    {
        SetError();
        return;
    }
    Offset = Position;
}

FString FMemoryReader::GetDebugName() const
{
    return FString(TEXT("FMemoryReader"));
}

FMemoryWriter::FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent, FName InArchiveName)
    : FMemoryArchive(InBytes)
    , ArchiveName(InArchiveName)
{
    SetIsSaving(true);
    SetIsPersistent(bIsPersistent);
}

void FMemoryWriter::Serialize(void* Data, int64 Num)
{
    if (Num < 0 || Offset < 0)
    {
        SetError();
        return;
    }
    // Example: with 4 bytes, Offset 10 after a seek and Num 2, NumToAdd is 8, the array grows to
    // 12 bytes and bytes 4 to 9 are zeroed before the copy.
    const int64 NumToAdd = Offset + Num - int64(Bytes.Num());
    if (NumToAdd > 0)
    {
        if (int64(Bytes.Num()) + NumToAdd >= 0x7FFFFFFF)
        {
            VT_FATAL_ERROR(TEXT("FMemoryWriter does not support data larger than 2GB. Archive name: %s."), *ArchiveName.ToString());
        }
        const int64 OldNum = Bytes.Num();
        Bytes.AddUninitialized(int32(NumToAdd));
        if (Offset > OldNum)
        {
            // The gap between the old end and the write position was never written.
            FMemory::Memzero(Bytes.GetData() + OldNum, SIZE_T(Offset - OldNum));
        }
    }
    // A zero-length write past the end has still grown the array up to Offset.
    if (Num != 0)
    {
        FMemory::Memcpy(Bytes.GetData() + Offset, Data, SIZE_T(Num));
        Offset += Num;
    }
}

FString FMemoryWriter::GetDebugName() const
{
    return FString(TEXT("FMemoryWriter"));
}
