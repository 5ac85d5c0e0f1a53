// The background digest check of a loaded buffer. A job runs once, on a pool thread or
// inline when the process has no pool; it compares the buffer's digest with the recorded one
// and reports a mismatch, then releases the buffer it owns.
#include "Misc/SecureHash.h"

#include "HAL/Memory.h"
#include "HAL/ThreadPool.h"
#include "Logging/LogMacros.h"

#include <cstring>

VT_DEFINE_LOG_CATEGORY_STATIC(LogSHA, Log, VeryVerbose)

FAsyncSHAVerify::FAsyncSHAVerify(void* InBuffer, int32 InBufferSize, bool bInShouldDeleteBuffer, const TCHAR* InPathname,
    bool bInIsUnfoundHashAnError, const uint8* InExpectedHash)
    : Buffer(InBuffer)
    , BufferSize(InBufferSize)
    , Pathname(InPathname ? InPathname : TEXT(""))
    , bHasExpectedHash(InExpectedHash != nullptr)
    , bIsUnfoundHashAnError(bInIsUnfoundHashAnError)
    , bShouldDeleteBuffer(bInShouldDeleteBuffer)
{
    if (InExpectedHash)
    {
        std::memcpy(ExpectedHash.Hash, InExpectedHash, sizeof(ExpectedHash.Hash));
    }
}

FAsyncSHAVerify::~FAsyncSHAVerify()
{
    ReleaseBuffer();
}

void FAsyncSHAVerify::ReleaseBuffer()
{
    if (bShouldDeleteBuffer && Buffer)
    {
        FMemory::Free(Buffer);
    }
    Buffer = nullptr;
}

void FAsyncSHAVerify::DoWork()
{
    if (Result != ESha1VerifyResult::NotRun)
    {
        return;
    }

    bool bFoundHash;
    if (Pathname.IsEmpty())
    {
        bFoundHash = bHasExpectedHash;
    }
    else
    {
        bFoundHash = FSha1Hasher::FindFileHash(*Pathname, ExpectedHash.Hash, true);
    }

    if (bFoundHash)
    {
        FSha1Hasher::DigestOf(Buffer, BufferSize, ComputedHash.Hash);
        if (ComputedHash == ExpectedHash)
        {
            Result = ESha1VerifyResult::Matched;
        }
        else
        {
            Result = ESha1VerifyResult::Mismatched;
            VT_LOG(LogSHA, Error, TEXT("SHA verification of %s failed: computed %s, expected %s"),
                Pathname.IsEmpty() ? TEXT("a buffer") : *Pathname, *ComputedHash.ToString(), *ExpectedHash.ToString());
        }
    }
    else if (bIsUnfoundHashAnError)
    {
        Result = ESha1VerifyResult::MissingHash;
        VT_LOG(LogSHA, Error, TEXT("SHA verification of %s failed: no recorded hash"),
            Pathname.IsEmpty() ? TEXT("a buffer") : *Pathname);
    }
    else
    {
        Result = ESha1VerifyResult::NoRecordedHash;
    }

    ReleaseBuffer();
}

namespace
{
    // The pool item of one job: runs or discards it, tells the caller, then deletes both.
    class FAsyncSHAVerifyWork final : public FPoolWork
    {
    public:
        FAsyncSHAVerifyWork(FAsyncSHAVerify* InJob, FAsyncSHAVerify::FOnVerified&& InOnVerified)
            : Job(InJob)
            , OnVerified(std::move(InOnVerified))
        {
        }

        void Execute() override
        {
            Job->DoWork();
            Finish();
        }

        void Discard() override
        {
            Finish();
        }

    private:
        void Finish()
        {
            const ESha1VerifyResult Result = Job->GetResult();
            delete Job;
            Job = nullptr;
            // Nothing of this item is touched after the caller has been told.
            FAsyncSHAVerify::FOnVerified Callback(std::move(OnVerified));
            delete this;
            Callback.ExecuteIfBound(Result);
        }

        FAsyncSHAVerify* Job;
        FAsyncSHAVerify::FOnVerified OnVerified;
    };
}

void FAsyncSHAVerify::Queue(FAsyncSHAVerify* Job, FOnVerified OnVerified)
{
    if (!Job)
    {
        return;
    }
    FAsyncSHAVerifyWork* Work = new FAsyncSHAVerifyWork(Job, std::move(OnVerified));
    if (GlobalThreadPool)
    {
        GlobalThreadPool->Submit(Work);
    }
    else
    {
        Work->Execute();
    }
}
