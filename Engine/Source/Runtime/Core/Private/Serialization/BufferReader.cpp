/*
 * Reads bytes from a caller-given memory block, using a ReaderPos cursor within ReaderSize. Close
 * optionally frees the block and drops the pointer, after which reads fail. Out-of-range reads and
 * seeks set the error flag without moving the cursor. FBufferReaderWithSHA instead hands the
 * block, and its free flag, to a queued FAsyncSHAVerify job when it closes.
 */
#include "Serialization/BufferReader.h"

#include "HAL/Memory.h"
#include "Misc/SecureHash.h"

#include <cstring>

// A null block or non-positive size gives a size of 0, so every read fails.
FBufferReader::FBufferReader(void* Data, int64 Size, bool bInFreeOnClose, bool bIsPersistent)
    : ReaderData(Data)
    , ReaderPos(0)
    , ReaderSize(Data != nullptr && Size > 0 ? Size : 0)
    , bFreeOnClose(bInFreeOnClose)
{
    SetIsLoading(true);
    SetIsPersistent(bIsPersistent);
}

FBufferReader::~FBufferReader()
{
    FBufferReader::Close();
}

void FBufferReader::Serialize(void* Data, int64 Num)
{
    if (Num <= 0)
    {
        return;
    }
    // Comparing against the remaining bytes avoids overflow in ReaderPos+Num; after Close the null
    // pointer fails every read.
    if (ReaderData == nullptr || Num > ReaderSize - ReaderPos)
    {
        SetError();
        return;
    }
    std::memcpy(Data, static_cast<const uint8*>(ReaderData) + ReaderPos, SIZE_T(Num));
    ReaderPos += Num;
}

void FBufferReader::Seek(int64 Position)
{
    // Seeking to exactly ReaderSize is allowed and marks the end.
    if (Position < 0 || Position > ReaderSize)
    {
        SetError();
        return;
    }
    ReaderPos = Position;
}

bool FBufferReader::Close()
{
    if (bFreeOnClose && ReaderData != nullptr)
    {
        FMemory::Free(ReaderData);
    }
    // Nulled so a second Close, such as the one in the destructor, frees nothing.
    ReaderData = nullptr;
    // Close succeeds only if no error was raised.
    return !bIsError;
}

FString FBufferReader::GetDebugName() const
{
    return FString(TEXT("FBufferReader"));
}

FBufferReaderWithSHA::FBufferReaderWithSHA(void* Data, int32 Size, bool bInFreeOnClose, const TCHAR* InSourcePathname,
    bool bIsPersistent, bool bInIsUnfoundHashAnError)
    : FBufferReader(Data, Size, bInFreeOnClose, bIsPersistent)
    , SourcePathname(InSourcePathname ? InSourcePathname : TEXT(""))
    , bIsUnfoundHashAnError(bInIsUnfoundHashAnError)
{
}

FBufferReaderWithSHA::~FBufferReaderWithSHA()
{
    // Hands the block to its job first, so the base destructor finds nothing to free.
    FBufferReaderWithSHA::Close();
}

bool FBufferReaderWithSHA::Close()
{
    if (ReaderData != nullptr)
    {
        // Queues the block instead of freeing it here, passing bFreeOnClose along; ReaderSize came
        // from an int32, so the cast fits.
        FAsyncSHAVerify::Queue(new FAsyncSHAVerify(ReaderData, int32(ReaderSize), bFreeOnClose, *SourcePathname,
            bIsUnfoundHashAnError));
        // Later Close calls queue nothing more.
        ReaderData = nullptr;
    }
    return !bIsError;
}

FString FBufferReaderWithSHA::GetDebugName() const
{
    return FString(TEXT("FBufferReaderWithSHA"));
}
