// Memory archives that carry object references as raw addresses, for in-process round trips.
#pragma once

#include "Serialization/MemoryArchive.h"
#include "UObject/Object.h"

// Writes each object reference as its 64-bit address, so the stream can only be read back in the
// same process while the objects still live.
class FRawObjectWriter : public FMemoryWriter
{
public:
    explicit FRawObjectWriter(TArray<uint8>& InBytes) : FMemoryWriter(InBytes) {}
    virtual FArchive& SerializeObject(UObject*& Value) override
    {
        uint64 Bits = uint64(reinterpret_cast<UPTRINT>(Value));
        *this << Bits;
        return *this;
    }
};

// Turns each 64-bit value back into a pointer with no lookup; GetPackageLinker returns the linker
// given at construction, null by default.
class FRawObjectReader : public FMemoryReader
{
public:
    explicit FRawObjectReader(TArray<uint8>& InBytes, FPackageLinker* InLinker = nullptr)
        : FMemoryReader(InBytes), Linker(InLinker)
    {
    }
    virtual FArchive& SerializeObject(UObject*& Value) override
    {
        uint64 Bits = 0;
        *this << Bits;
        Value = reinterpret_cast<UObject*>(UPTRINT(Bits));
        return *this;
    }
    virtual FPackageLinker* GetPackageLinker() const override { return Linker; }

private:
    FPackageLinker* Linker;
};
