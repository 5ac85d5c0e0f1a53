// FBitReader: a loading archive over a bit buffer (least significant bit first). Reading
// past the end sets the error flag without a message; a failed reader returns zero bytes
// and leaves integers unchanged.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/Archive.h"

class FBitReader : public FArchive
{
public:
    // Copies (CountBits + 7) / 8 bytes from Src when given, else zero-fills them.
    FBitReader(const uint8* Src = nullptr, int64 CountBits = 0);

    // Takes CountBits bits from Source's read position; a count beyond what Source holds
    // fails both readers and leaves this one empty.
    void ResetFrom(FBitReader& Source, int64 CountBits);
    // Appends (CountBits + 7) / 8 bytes; the bit count must be a whole number of bytes.
    void AppendData(const uint8* Src, int64 CountBits);

    void Serialize(void* Dest, int64 LengthBytes) override;
    void SerializeBits(void* Dest, int64 LengthBits) override;
    void SerializeInt(uint32& Value, uint32 Max) override;
    bool AtEnd() override;

    // 0 or 1; 0 after a failed read.
    uint8 TakeBit();
    // A value below Max; 0 after a failed read.
    uint32 TakeIntBelow(uint32 Max);

    FORCEINLINE int64 GetBitsLeft() const { return Num - Pos; }
    FORCEINLINE int64 GetPosBits() const { return Pos; }
    FORCEINLINE int64 GetNumBits() const { return Num; }
    FORCEINLINE int64 GetNumBytes() const { return (Num + 7) >> 3; }
    FORCEINLINE const uint8* GetData() const { return Buffer.GetData(); }
    // The byte that holds the read position.
    FORCEINLINE const uint8* GetDataPosChecked() const { return Buffer.GetData() + (Pos >> 3); }

private:
    friend struct FBitReaderSavepoint;

    TArray<uint8> Buffer;
    int64 Num;
    int64 Pos;
};

// A read position of a bit reader.
struct FBitReaderSavepoint
{
    FBitReaderSavepoint() = default;
    explicit FBitReaderSavepoint(const FBitReader& Reader) : Pos(Reader.Pos) {}

    // Out becomes exactly the bits read since the savepoint, in as many bytes as they take;
    // the bits above them in the last byte are 0. Nothing happens when no bit was read.
    void CopyReadBits(const FBitReader& Reader, TArray<uint8>& Out) const;

    int64 Pos = 0;
};
