// Archives over a byte array in memory (not owned: the caller keeps it alive). The reader
// refuses to read past the end (error flag, nothing copied); the writer grows the array,
// zero-filling any gap left by a seek beyond the end. Both carry names as text.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"

class FMemoryArchive : public FArchive
{
public:
    int64 GetPosition() override { return Offset; }
    int64 GetTotalSize() override { return Bytes.Num(); }
    // A position before the start, or (for the reader) beyond the end, sets the error flag
    // and leaves the position unchanged. A writer may seek beyond the end.
    void Seek(int64 Position) override;
    FArchive& SerializeName(FName& Value) override;

protected:
    explicit FMemoryArchive(TArray<uint8>& InBytes) : Offset(0), Bytes(InBytes) {}

    int64 Offset;
    TArray<uint8>& Bytes;
};

class FMemoryReader : public FMemoryArchive
{
public:
    explicit FMemoryReader(TArray<uint8>& InBytes, bool bIsPersistent = false);

    void Seek(int64 Position) override;

    void Serialize(void* Data, int64 Num) override;
    FString GetDebugName() const override;
};

class FMemoryWriter : public FMemoryArchive
{
public:
    explicit FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent = false, FName InArchiveName = FName());

    // Growing the array to 2147483647 bytes or more is fatal.
    void Serialize(void* Data, int64 Num) override;
    FString GetDebugName() const override;

private:
    FName ArchiveName;
};
