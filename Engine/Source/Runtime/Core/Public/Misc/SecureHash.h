// Message digests: MD5 and SHA-1 hashers, the 20-byte SHA-1 digest value, the process-wide
// table of recorded file digests and the background check of a buffer against it.
//
// The recorded digests come as one list of records (a NUL-terminated 8-bit file name, then
// its 20 digest bytes); the name "+++" alone switches from whole-file digests to object
// digests. Files with a recorded whole-file digest are shipped files: the file manager
// refuses to write or delete them. The tables are filled once at start-up and only read
// afterwards, so look-ups take no lock.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"

class FArchive;

// MD5 of a byte stream; the digest is 16 bytes.
class FMd5Hasher
{
public:
    FMd5Hasher();

    void Update(const uint8* Input, int32 InputLength);
    // Pads, appends the bit count and writes the digest; the whole context is zeroed after.
    void Final(uint8* OutDigest);

    // The 32 lower-case hexadecimal characters of the MD5 of Text narrowed to 8 bits
    // (characters of 128 and above hash as '?'); no terminator is hashed.
    static FString HashNarrowString(const TCHAR* Text);

private:
    uint32 State[4];
    // Bits hashed so far: Count[0] the low half, Count[1] the high half.
    uint32 Count[2];
    uint8 Buffer[64];
};

// A SHA-1 digest; archives hold it as its 20 raw bytes.
struct FSha1Digest
{
    uint8 Hash[20] = {};

    friend bool operator==(const FSha1Digest& A, const FSha1Digest& B);
    friend bool operator!=(const FSha1Digest& A, const FSha1Digest& B) { return !(A == B); }
    // Lower-case hexadecimal, 40 characters.
    FString ToString() const;
};

FArchive& operator<<(FArchive& Ar, FSha1Digest& Digest);

class FSha1Hasher
{
public:
    FSha1Hasher();

    void Reset();
    void Update(const uint8* Data, int32 Length);
    // Hashes the UTF-16 code units of Text as 2 * CharCount bytes in memory order.
    void UpdateWithText(const TCHAR* Text, int32 CharCount);
    // Pads and appends the 64-bit big-endian bit count; the digest is then ready.
    void Final();
    void GetHash(uint8* OutHash) const;

    // The digest of a whole buffer in one call.
    static void DigestOf(const void* Data, int32 Size, uint8* OutHash);

    // Parses a digest list into the process-wide tables. With bDuplicateKeyMemory false the
    // stored digests point into Buffer, which must then live as long as the process.
    static void LoadFileHashes(const uint8* Buffer, int32 BufferSize, bool bDuplicateKeyMemory);

    // Looks the file name of Pathname (directories dropped, case ignored) up in the
    // whole-file table when bIsFullPackageHash, else in the object table. When found, copies
    // the digest to OutHash (when given) and answers true; OutHash is untouched otherwise.
    static bool FindFileHash(const TCHAR* Pathname, uint8* OutHash = nullptr, bool bIsFullPackageHash = true);

private:
    void Transform(const uint8* Block);

    uint32 State[5];
    // Bits hashed so far: Count[0] the low half, Count[1] the high half.
    uint32 Count[2];
    uint8 Buffer[64];
    uint8 Digest[20];
};

// Fills the digest tables from the list embedded in the executable; without one both stay
// empty. Called once at the end of the platform's pre-initialisation.
void LoadEmbeddedFileHashes();

// What a verification found.
enum class ESha1VerifyResult : uint8
{
    // The job has not run (or the pool discarded it).
    NotRun,
    // The buffer's digest equals the expected one.
    Matched,
    // The buffer's digest differs from the expected one.
    Mismatched,
    // There is no digest to compare with and the job does not count that as an error.
    NoRecordedHash,
    // There is no digest to compare with and the job counts that as an error.
    MissingHash,
};

// Checks a buffer against the recorded whole-file digest of Pathname, or, when Pathname is
// empty, against the expected digest given to the job. A mismatch, and a missing digest when
// bIsUnfoundHashAnError, are logged as errors. An owned buffer is freed (FMemory) once the
// job has run or been discarded.
class FAsyncSHAVerify
{
public:
    // Called with the result on the thread that ran the job.
    typedef FSingleDelegate<void(ESha1VerifyResult)> FOnVerified;

    FAsyncSHAVerify(void* InBuffer, int32 InBufferSize, bool bInShouldDeleteBuffer, const TCHAR* InPathname,
        bool bInIsUnfoundHashAnError, const uint8* InExpectedHash = nullptr);
    ~FAsyncSHAVerify();
    FAsyncSHAVerify(const FAsyncSHAVerify&) = delete;
    FAsyncSHAVerify& operator=(const FAsyncSHAVerify&) = delete;

    // Hashes, compares and reports; runs once.
    void DoWork();

    ESha1VerifyResult GetResult() const { return Result; }
    const FSha1Digest& GetComputedHash() const { return ComputedHash; }
    const FSha1Digest& GetExpectedHash() const { return ExpectedHash; }

    // Runs Job on the global thread pool, or at once on the calling thread when there is no
    // pool. Takes ownership of Job and deletes it after it ran or was discarded; OnVerified,
    // when bound, gets the result first (NotRun for a discarded job).
    static void Queue(FAsyncSHAVerify* Job, FOnVerified OnVerified = FOnVerified());

private:
    void ReleaseBuffer();

    void* Buffer;
    int32 BufferSize;
    FSha1Digest ExpectedHash;
    FSha1Digest ComputedHash;
    FString Pathname;
    bool bHasExpectedHash;
    bool bIsUnfoundHashAnError;
    bool bShouldDeleteBuffer;
    ESha1VerifyResult Result = ESha1VerifyResult::NotRun;
};
