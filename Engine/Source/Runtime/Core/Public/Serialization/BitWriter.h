// FBitWriter: a saving archive that writes single bits into a byte buffer (least
// significant bit first), as the network code packs its packets. Writing past a fixed
// capacity sets the error flag; with resizing allowed the capacity doubles instead.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/Archive.h"

class FBitWriter : public FArchive
{
public:
    FBitWriter(int64 InMaxBits = 0, bool bInAllowResize = false);

    void Serialize(void* Src, int64 LengthBytes) override;
    void SerializeBits(void* Src, int64 LengthBits) override;
    // Writes min(Value, Max - 1) in as few bits as Max needs, least significant first.
    void SerializeInt(uint32& Value, uint32 Max) override;

    // One bit; on a full writer without resizing sets the error flag and writes nothing.
    void AppendBit(bool bBit);
    // The bit layout of SerializeInt without clamping: a value at or above Max writes its
    // low bits up to the point where a reader with the same Max stops.
    void AppendIntUnclamped(uint32 Value, uint32 Max);

    // Back to an empty, zero-filled writer of the same capacity with a reset archive state.
    void Reset();

    FORCEINLINE uint8* GetData() { return Buffer.GetData(); }
    FORCEINLINE const uint8* GetData() const { return Buffer.GetData(); }
    FORCEINLINE const TArray<uint8>* GetBuffer() const { return &Buffer; }
    FORCEINLINE int64 GetNumBits() const { return Num; }
    FORCEINLINE int64 GetNumBytes() const { return (Num + 7) >> 3; }
    FORCEINLINE int64 GetMaxBits() const { return Max; }
    FORCEINLINE void SetAllowResize(bool bValue) { bAllowResize = bValue; }

private:
    friend struct FBitWriterSavepoint;

    // Makes room for LengthBits more bits; false (error flag set) when they do not fit.
    bool AllowAppend(int64 LengthBits);
    FORCEINLINE void WriteBitAt(int64 BitIndex, bool bBit)
    {
        const uint8 Mask = uint8(1u << (BitIndex & 7));
        uint8& Byte = Buffer[int32(BitIndex >> 3)];
        Byte = bBit ? uint8(Byte | Mask) : uint8(Byte & ~Mask);
    }
    void MarkAsBitWriter();

    TArray<uint8> Buffer;
    int64 Num;
    int64 Max;
    bool bAllowResize;
};

// A position in a bit writer to roll back to, or to rewrite a header at.
struct FBitWriterSavepoint
{
    FBitWriterSavepoint() = default;
    explicit FBitWriterSavepoint(const FBitWriter& Writer) : bError(Writer.HasError()), Num(Writer.Num) {}

    FBitWriterSavepoint& operator=(const FBitWriter& Writer)
    {
        bError = Writer.HasError();
        Num = Writer.Num;
        return *this;
    }

    // Clears every bit written since the savepoint and restores the count and error flag.
    void Rollback(FBitWriter& Writer) const;
    // Only moves the write position back (or forward) to the savepoint.
    FORCEINLINE void Reposition(FBitWriter& Writer) const { Writer.Num = Num; }

    FORCEINLINE int64 GetNumBits() const { return Num; }

    bool bError = false;
    int64 Num = 0;
};
