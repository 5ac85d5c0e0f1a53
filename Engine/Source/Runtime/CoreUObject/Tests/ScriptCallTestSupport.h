// Helpers of the tests that run natives and bytecode: object system start-up and bytecode
// assembled in its in-memory form.
#pragma once

#include "Containers/Array.h"
#include "UObject/NameTypes.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <cstdint>
#include <cstring>

// Starts the object system unless it runs already, then registers the compiled-in types.
inline void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

// Bytecode in its in-memory form.
struct FCode
{
    TArray<uint8> Bytes;

    FCode& Op(uint8 Byte)
    {
        Bytes.Add(Byte);
        return *this;
    }
    FCode& Ptr(const void* Pointer)
    {
        const uint64 Value = uint64(reinterpret_cast<uintptr_t>(Pointer));
        return Raw(&Value, sizeof(Value));
    }
    FCode& Int(int32 Value) { return Raw(&Value, sizeof(Value)); }
    FCode& Str(const char* Text) { return Raw(Text, std::strlen(Text) + 1); }
    FCode& Name(FName Value)
    {
        int32 Words[2];
        static_assert(sizeof(Words) == sizeof(FName), "a name is two words");
        std::memcpy(Words, static_cast<const void*>(&Value), sizeof(Words));
        const int32 Unused = 0;
        return Raw(&Words[0], 4).Raw(&Unused, 4).Raw(&Words[1], 4);
    }
    FCode& Raw(const void* Data, size_t Size)
    {
        for (size_t Index = 0; Index < Size; ++Index)
        {
            Bytes.Add(static_cast<const uint8*>(Data)[Index]);
        }
        return *this;
    }
};
