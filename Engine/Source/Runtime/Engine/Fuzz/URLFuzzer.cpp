// Feeds arbitrary text to the travel URL parser in its peer mode, over no base and over a
// base with options, parses the text form of every result again, and reads URLs from
// arbitrary archive bytes. Nothing may crash, read outside a buffer or allocate without
// bound. The first byte chooses the travel type and whether the rest is read as 8-bit or
// UTF-16 text or as archive bytes.
//
// A fatal error aborts so that libFuzzer keeps the input.
#include "EngineFuzzSupport.h"

#include "Engine/EngineBaseTypes.h"
#include "Misc/URLDefaultSettings.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
FURL* GBase = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    (void)Argc;
    (void)Argv;
    InitFuzzCommandLine();
    InstallAbortingErrorDevice();
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
    }
    StartFuzzObjectSystem();
    GURLDefaultSettings.Protocol = TEXT("vantor");
    GURLDefaultSettings.SaveExt = TEXT("vsav");
    GURLDefaultSettings.Port = 7777;
    GURLDefaultSettings.bLoaded = true;
    GBase = new FURL();
    GBase->Host = TEXT("10.0.0.1");
    GBase->Op = {TEXT("Name=Bob"), TEXT("Listen")};
    GBase->Portal = TEXT("Gate");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0 || Size > 1 << 16)
    {
        return 0;
    }
    const uint8 Choice = Data[0];
    ++Data;
    --Size;

    if (Choice % 4 == 3)
    {
        TArray<uint8> Bytes;
        Bytes.Append(Data, int32(Size));
        FMemoryReader Reader(Bytes);
        FURL Read;
        Reader << Read;
        const FString Text = Read.BuildString(true);
        const FURL Again(nullptr, *Text, TRAVEL_Absolute, EURLSource::Peer);
        return 0;
    }

    FString Text;
    if (Choice & 4)
    {
        for (size_t Index = 0; Index + 1 < Size; Index += 2)
        {
            const TCHAR Unit = TCHAR(Data[Index] | (Data[Index + 1] << 8));
            if (Unit != 0)
            {
                Text += Unit;
            }
        }
    }
    else
    {
        for (size_t Index = 0; Index < Size; ++Index)
        {
            if (Data[Index] != 0)
            {
                Text += TCHAR(Data[Index]);
            }
        }
    }
    const ETravelType Type = ETravelType(Choice % 3);
    const FURL URL(Type == TRAVEL_Absolute ? nullptr : GBase, *Text, Type, EURLSource::Peer);
    if (URL.Valid != 0 && URL.Valid != 1)
    {
        std::abort();
    }
    const FURL Again(nullptr, *URL.BuildString(true), TRAVEL_Absolute, EURLSource::Peer);
    URL.FindOptionValue(*Text, nullptr);
    return 0;
}
