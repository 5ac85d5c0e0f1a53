// Loading archives over a block of memory. FBufferReader reads the block; FBufferReaderWithSHA
// also hands the block, when it is closed, to a background digest check (FAsyncSHAVerify)
// against the recorded digest of the file it came from.
//
// A read or seek outside the block copies nothing and sets the error flag, so a damaged
// length in the data can never make the reader touch memory outside the block.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Serialization/Archive.h"

class FBufferReader : public FArchive
{
public:
    // With bInFreeOnClose the reader owns Data (engine allocator) and frees it on close.
    FBufferReader(void* Data, int64 Size, bool bInFreeOnClose, bool bIsPersistent = false);
    virtual ~FBufferReader();

    virtual void Serialize(void* Data, int64 Num) override;
    virtual int64 GetPosition() override { return ReaderPos; }
    virtual int64 GetTotalSize() override { return ReaderSize; }
    virtual bool AtEnd() override { return ReaderPos >= ReaderSize; }
    // Positions from 0 to the size are valid.
    virtual void Seek(int64 Position) override;
    // Frees an owned block and forgets it; true unless the error flag is set.
    virtual bool Close() override;
    virtual FString GetDebugName() const override;

protected:
    void* ReaderData;
    int64 ReaderPos;
    int64 ReaderSize;
    bool bFreeOnClose;
};

class FBufferReaderWithSHA : public FBufferReader
{
public:
    FBufferReaderWithSHA(void* Data, int32 Size, bool bInFreeOnClose, const TCHAR* InSourcePathname,
        bool bIsPersistent = false, bool bInIsUnfoundHashAnError = false);
    virtual ~FBufferReaderWithSHA();

    // Queues the digest check of the block (the job takes over an owned block) and forgets
    // the block; true unless the error flag is set.
    virtual bool Close() override;
    virtual FString GetDebugName() const override;

private:
    FString SourcePathname;
    bool bIsUnfoundHashAnError;
};
