// MD5 and SHA-1 against the published test vectors, incremental updates across block and
// padding boundaries, the recorded digest tables, and the background digest check on the
// pool and inline.
//
// The digest tables are process-wide and keep what a test loads, so every test uses file
// names of its own.
#include "CoreTestHelpers.h"
#include "GlobalLogTestHelpers.h"

#include "HAL/Event.h"
#include "HAL/Memory.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadPool.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Misc/SecureHash.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Writes each byte high nibble first in lower case; e.g. 0xA5 becomes "a5".
    std::string ToHex(const uint8* Bytes, int32 Count)
    {
        static const char Digits[] = "0123456789abcdef";
        std::string Result;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Result += Digits[Bytes[Index] >> 4];
            Result += Digits[Bytes[Index] & 0xF];
        }
        return Result;
    }

    std::string Md5Of(const std::string& Message, size_t ChunkSize = 0)
    {
        FMd5Hasher Hasher;
        const uint8* Data = reinterpret_cast<const uint8*>(Message.data());
        // A chunk size of 0 means one Update with the whole message: the step is one longer than
        // the message, so the loop runs once, and not at all for an empty message.
        const size_t Step = ChunkSize ? ChunkSize : Message.size() + 1;
        for (size_t Offset = 0; Offset < Message.size(); Offset += Step)
        {
            // The last chunk is whatever remains; e.g. 300 bytes in chunks of 64 go in as 64, 64,
            // 64, 64 and 44.
            const size_t Count = std::min(Step, Message.size() - Offset);
            Hasher.Update(Data + Offset, int32(Count));
        }
        uint8 Digest[16];
        Hasher.Final(Digest);
        return ToHex(Digest, 16);
    }

    // Unlike MD5, SHA-1 finishes with Final and hands out the digest by a separate GetHash.
    std::string Sha1Of(const std::string& Message, size_t ChunkSize = 0)
    {
        FSha1Hasher Hasher;
        const uint8* Data = reinterpret_cast<const uint8*>(Message.data());
        const size_t Step = ChunkSize ? ChunkSize : Message.size() + 1;
        for (size_t Offset = 0; Offset < Message.size(); Offset += Step)
        {
            const size_t Count = std::min(Step, Message.size() - Offset);
            Hasher.Update(Data + Offset, int32(Count));
        }
        Hasher.Final();
        uint8 Digest[20];
        Hasher.GetHash(Digest);
        return ToHex(Digest, 20);
    }

    // A message with its expected MD5 and SHA-1 digests in lower-case hex.
    struct FVector
    {
        std::string Message;
        const char* Md5;
        const char* Sha1;
    };

    // RFC 1321 appendix, FIPS 180 examples, and runs of 'a' around the padding boundaries
    // (55 bytes is the longest tail that takes the length in the same block).
    std::vector<FVector> StandardVectors()
    {
        // The boundary runs: 55 bytes, one padding byte and an 8-byte length make exactly 64, so
        // 56 spills into a second block; 119 and 120 repeat that after one full block.
        return {
            { "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
            { "a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8" },
            { "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d" },
            { "message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3" },
            { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", "32d10c7b8cf96570ca04ce37f2a19d84240d3a89" },
            { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
                "761c457bf73b14d27e9e9265c46f4b4dda11f940" },
            { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732" },
            { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
                "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
            { std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65", "c1c8bbdc22796e28c0e15163d20899b65621d65a" },
            { std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218", "c2db330f6083854c99d4b5bfb6e8f29f201be699" },
            { std::string(63, 'a'), "b06521f39153d618550606be297466d5", "03f09f5b158a7a8cdad920bddc29b81c18a551f5" },
            { std::string(64, 'a'), "014842d480b571495a4a0363793f7367", "0098ba824b5c16427bd7a1122a5a442a25ec644d" },
            { std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613", "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56" },
            { std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537", "f34c1488385346a55709ba056ddd08280dd4c6d6" },
        };
    }

    const char* const MillionAMd5 = "7707d6ae4e027c70eea2a935c2296f21";
    const char* const MillionASha1 = "34aa973cd4c4daa4f61eeb2bdbad27316534016f";

    // 300 bytes that are not periodic within a block.
    std::string PatternMessage()
    {
        std::string Message;
        // Each byte is Index * 7 + 3 modulo 256; 7 is odd, so the first 256 bytes are all
        // different, e.g. Index 0 gives 3 and Index 37 gives 262 & 255 = 6.
        for (int32 Index = 0; Index < 300; ++Index)
        {
            Message += char(uint8((Index * 7 + 3) & 255));
        }
        return Message;
    }
    const char* const PatternMd5 = "3ea74b65673e1390b90da3e462c02f9f";
    const char* const PatternSha1 = "2b498a2177b181ad0e5eddbd5cb58b8d52cf6941";
}

TEST(SecureHash, Md5AndSha1MatchTheStandardVectors)
{
    for (const FVector& Vector : StandardVectors())
    {
        EXPECT_EQ(Md5Of(Vector.Message), Vector.Md5) << "length " << Vector.Message.size();
        EXPECT_EQ(Sha1Of(Vector.Message), Vector.Sha1) << "length " << Vector.Message.size();
    }
    const std::string MillionA(1000000, 'a');
    EXPECT_EQ(Md5Of(MillionA), MillionAMd5);
    EXPECT_EQ(Sha1Of(MillionA), MillionASha1);
    // The same million bytes fed in pieces that straddle every block position.
    EXPECT_EQ(Md5Of(MillionA, 997), MillionAMd5);
    EXPECT_EQ(Sha1Of(MillionA, 997), MillionASha1);
}

TEST(SecureHash, IncrementalUpdatesAcrossBlockBoundaries)
{
    const std::string Message = PatternMessage();
    // Sizes below, at and above one 64-byte block and two blocks, and 299, which leaves a 1-byte
    // tail.
    for (size_t ChunkSize : { size_t(1), size_t(3), size_t(55), size_t(63), size_t(64), size_t(65), size_t(128), size_t(299) })
    {
        EXPECT_EQ(Md5Of(Message, ChunkSize), PatternMd5) << "chunk " << ChunkSize;
        EXPECT_EQ(Sha1Of(Message, ChunkSize), PatternSha1) << "chunk " << ChunkSize;
    }

    // Two updates split at every position of the message, with an empty update between.
    const uint8* Data = reinterpret_cast<const uint8*>(Message.data());
    // The split runs from 0 to the full length, so the first or last update can be empty as well.
    for (int32 Split = 0; Split <= int32(Message.size()); ++Split)
    {
        FSha1Hasher Sha1;
        Sha1.Update(Data, Split);
        Sha1.Update(Data, 0);
        Sha1.Update(Data + Split, int32(Message.size()) - Split);
        Sha1.Final();
        uint8 Sha1Digest[20];
        Sha1.GetHash(Sha1Digest);

        FMd5Hasher Md5;
        Md5.Update(Data, Split);
        Md5.Update(Data, 0);
        Md5.Update(Data + Split, int32(Message.size()) - Split);
        uint8 Md5Digest[16];
        Md5.Final(Md5Digest);

        // ASSERT stops at the first failing split instead of reporting up to 301 failures.
        ASSERT_EQ(ToHex(Sha1Digest, 20), PatternSha1) << "split at " << Split;
        ASSERT_EQ(ToHex(Md5Digest, 16), PatternMd5) << "split at " << Split;
    }
}

TEST(SecureHash, Sha1ResetDigestOfAndText)
{
    // A used hasher starts over after Reset.
    FSha1Hasher Hasher;
    Hasher.Update(reinterpret_cast<const uint8*>("junk"), 4);
    Hasher.Final();
    // Reset is called after Final, on a hasher that has already produced a digest.
    Hasher.Reset();
    Hasher.Update(reinterpret_cast<const uint8*>("abc"), 3);
    Hasher.Final();
    uint8 Digest[20];
    Hasher.GetHash(Digest);
    EXPECT_EQ(ToHex(Digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");

    uint8 OneShot[20];
    // DigestOf hashes a buffer in one call and writes the 20 bytes to the out array.
    FSha1Hasher::DigestOf("abc", 3, OneShot);
    EXPECT_EQ(ToHex(OneShot, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // One character is its two UTF-16 bytes in memory order (Z = 5A 00).
    FSha1Hasher TextHasher;
    TextHasher.UpdateWithText(TEXT("Z"), 1);
    TextHasher.Final();
    TextHasher.GetHash(Digest);
    EXPECT_EQ(ToHex(Digest, 20), "234d19acc97dbddb4c2351d9b583ddc8ad958380");
}

TEST(SecureHash, Md5FinalClearsTheContext)
{
    FMd5Hasher Hasher;
    Hasher.Update(reinterpret_cast<const uint8*>("abc"), 3);
    uint8 Digest[16];
    Hasher.Final(Digest);
    EXPECT_EQ(ToHex(Digest, 16), "900150983cd24fb0d6963f7d28e17f72");

    static const uint8 Zeros[sizeof(FMd5Hasher)] = {};
    // After Final every byte of the hasher object is zero, not only the digest state.
    EXPECT_EQ(std::memcmp(&Hasher, Zeros, sizeof(FMd5Hasher)), 0);
}

TEST(SecureHash, HashNarrowString)
{
    struct FCase
    {
        const TCHAR* Text;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        { TEXT(""), TEXT("d41d8cd98f00b204e9800998ecf8427e") },
        { TEXT("abc"), TEXT("900150983cd24fb0d6963f7d28e17f72") },
        // A character of 128 or above hashes as '?': the MD5 of "h?llo".
        { TEXT("h\u00e9llo"), TEXT("4c654b1e9f349696be9b84f27a9965aa") },
        { TEXT("h\u4e2dllo"), TEXT("4c654b1e9f349696be9b84f27a9965aa") },
    };
    for (const FCase& Case : Cases)
    {
        const FString Result = FMd5Hasher::HashNarrowString(Case.Text);
        EXPECT_TEXT_EQ(Result, Case.Expected);
        // 16 digest bytes give 32 hex characters.
        EXPECT_EQ(Result.Len(), 32);
    }
}

TEST(SecureHash, DigestValue)
{
    FSha1Digest A;
    FSha1Hasher::DigestOf("abc", 3, A.Hash);
    EXPECT_TEXT_EQ(A.ToString(), TEXT("a9993e364706816aba3e25717850c26c9cd0d89d"));

    FSha1Digest B = A;
    EXPECT_TRUE(A == B);
    // Flipping one bit of the last byte makes the digests unequal, so the comparison reaches the
    // last byte.
    B.Hash[19] ^= 1;
    EXPECT_TRUE(A != B);
}

namespace
{
    // A digest list: records of name, NUL and 20 digest bytes, with raw bytes where given.
    struct FHashListBuilder
    {
        std::vector<uint8> Bytes;

        // Appends the name with its NUL and then exactly 20 digest bytes; e.g. "a.pak" adds 6 + 20
        // = 26 bytes.
        FHashListBuilder& Record(const char* Name, const uint8* Digest)
        {
            Bytes.insert(Bytes.end(), Name, Name + std::strlen(Name) + 1);
            Bytes.insert(Bytes.end(), Digest, Digest + 20);
            return *this;
        }
        // Four bytes: "+++" and its NUL.
        FHashListBuilder& Marker()
        {
            const char Text[] = "+++";
            Bytes.insert(Bytes.end(), Text, Text + 4);
            return *this;
        }
        FHashListBuilder& Raw(std::initializer_list<uint8> Extra)
        {
            Bytes.insert(Bytes.end(), Extra);
            return *this;
        }
    };

    // The SHA-1 of the text without its terminator.
    FSha1Digest DigestOfText(const char* Text)
    {
        FSha1Digest Digest;
        FSha1Hasher::DigestOf(Text, int32(std::strlen(Text)), Digest.Hash);
        return Digest;
    }
}

TEST(SecureHash, FileHashListFillsWholeFileAndObjectTables)
{
    const FSha1Digest DigestA = DigestOfText("contents of a");
    const FSha1Digest DigestB = DigestOfText("contents of b");
    FHashListBuilder List;
    // A stray NUL, record a, two NULs, the marker, record b and three NULs: zero bytes between
    // records are skipped, and records after the marker go to the object table, which the false
    // lookups below search.
    List.Raw({ 0 }).Record("hashlist_a.pak", DigestA.Hash).Raw({ 0, 0 }).Marker().Record("hashlist_b", DigestB.Hash).Raw({ 0, 0, 0 });
    FSha1Hasher::LoadFileHashes(List.Bytes.data(), int32(List.Bytes.size()), true);

    FSha1Digest Found;
    // Lookup uses only the base name and ignores case, so a folder and upper-case letters still
    // find hashlist_a.pak.
    EXPECT_TRUE(FSha1Hasher::FindFileHash(TEXT("Content/Paks/HASHLIST_A.PAK"), Found.Hash, true));
    EXPECT_TRUE(Found == DigestA);
    // Backslash folders are stripped too, and a call with only the path finds the whole-file
    // record.
    EXPECT_TRUE(FSha1Hasher::FindFileHash(TEXT("C:\\Game\\hashlist_a.pak")));
    EXPECT_FALSE(FSha1Hasher::FindFileHash(TEXT("hashlist_a.pak"), nullptr, false));

    EXPECT_TRUE(FSha1Hasher::FindFileHash(TEXT("hashlist_b"), Found.Hash, false));
    EXPECT_TRUE(Found == DigestB);
    // An object record is not found in the whole-file table, and the reverse holds for the check
    // above.
    EXPECT_FALSE(FSha1Hasher::FindFileHash(TEXT("hashlist_b"), nullptr, true));

    // A miss leaves the out buffer alone; a directory part never matches on its own.
    FSha1Digest Untouched;
    std::memset(Untouched.Hash, 0xAB, 20);
    const FSha1Digest Before = Untouched;
    EXPECT_FALSE(FSha1Hasher::FindFileHash(TEXT("hashlist_c.pak"), Untouched.Hash, true));
    // The base name here is "other", which is not recorded.
    EXPECT_FALSE(FSha1Hasher::FindFileHash(TEXT("hashlist_a.pak/other"), Untouched.Hash, true));
    EXPECT_TRUE(Untouched == Before);

    // The copied digests outlive the list they came from.
    std::memset(List.Bytes.data(), 0xFF, List.Bytes.size());
    EXPECT_TRUE(FSha1Hasher::FindFileHash(TEXT("hashlist_a.pak"), Found.Hash, true));
    EXPECT_TRUE(Found == DigestA);
}

TEST(SecureHash, FileHashListInPlaceAndCutShort)
{
    const FSha1Digest Digest = DigestOfText("in place");
    // The list lives as long as the process: the tables point into it.
    static std::vector<uint8> Kept;
    FHashListBuilder List;
    // The records take 16 + 1 + 20 = 37 and 15 + 1 + 20 = 36 bytes, 73 in all; 72 are passed
    // below.
    List.Record("inplace_kept.pak", Digest.Hash).Record("inplace_cut.pak", Digest.Hash);
    Kept = List.Bytes;
    // The second record loses its last digest byte, and a name with no terminator follows
    // nothing: neither may be recorded nor read past the end.
    FSha1Hasher::LoadFileHashes(Kept.data(), int32(Kept.size()) - 1, false);

    FSha1Digest Found;
    EXPECT_TRUE(FSha1Hasher::FindFileHash(TEXT("inplace_kept.pak"), Found.Hash));
    EXPECT_TRUE(Found == Digest);
    EXPECT_FALSE(FSha1Hasher::FindFileHash(TEXT("inplace_cut.pak")));

    const char Unterminated[] = { 'n', 'o', 'e', 'n', 'd' };
    // Five name bytes with no NUL after them.
    FSha1Hasher::LoadFileHashes(reinterpret_cast<const uint8*>(Unterminated), int32(sizeof(Unterminated)), true);
    EXPECT_FALSE(FSha1Hasher::FindFileHash(TEXT("noend")));
}

// A digest list embedded in this executable, as a shipping build embeds its own. The bytes
// after the record are filler the loader skips.
__attribute__((section("vt_file_hashes"), used)) static const uint8 EmbeddedHashList[] =
    "embedded_test.pak\0"
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14"
    "+++\0"
    "embedded_object\0"
    "\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2a\x2b\x2c\x2d\x2e\x2f\x30\x31\x32\x33\x34"
    "\0\0\0";

TEST(SecureHash, EmbeddedFileHashes)
{
    // Reads the list from the section above; the record before the marker goes to the whole-file
    // table and the one after to the object table, as the lookups check.
    LoadEmbeddedFileHashes();
    uint8 Found[20] = {};
    ASSERT_TRUE(FSha1Hasher::FindFileHash(TEXT("Game/Embedded_Test.pak"), Found, true));
    // The first and last bytes match the digest bytes written in the array.
    EXPECT_EQ(Found[0], 0x01);
    EXPECT_EQ(Found[19], 0x14);
    ASSERT_TRUE(FSha1Hasher::FindFileHash(TEXT("embedded_object"), Found, false));
    EXPECT_EQ(Found[0], 0x21);
    EXPECT_EQ(Found[19], 0x34);
}

namespace
{
    // Keeps every line the global log writes while it exists; each case builds its own, so Lines
    // start empty.
    class FLineCapture : public FOutputDevice
    {
    public:
        // Lines that pool threads of earlier tests left held back are written out first,
        // and this thread becomes the master so that its lines arrive at once.
        FLineCapture()
        {
            GetGlobalLog()->FlushThreadedLines();
            ResetGlobalLogForTest();
            GetGlobalLog()->AddDevice(this);
        }
        ~FLineCapture() override { GetGlobalLog()->RemoveDevice(this); }

        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            (void)Category;
            // A null text is stored as empty so the line still counts.
            Lines.Add(FString(Text ? Text : TEXT("")));
            Verbosities.Add(Verbosity);
        }

        TArray<FString> Lines;
        TArray<ELogVerbosity::Type> Verbosities;
    };

    // A buffer from the engine allocator holding Text, as a loader hands it over.
    void* AllocateCopy(const char* Text)
    {
        // The buffer holds no terminator; it comes from FMemory::Malloc because a job given true
        // for its third argument releases it.
        const size_t Size = std::strlen(Text);
        void* Buffer = FMemory::Malloc(Size);
        std::memcpy(Buffer, Text, Size);
        return Buffer;
    }

    void RecordWholeFileHash(const char* Name, const FSha1Digest& Digest)
    {
        FHashListBuilder List;
        List.Record(Name, Digest.Hash);
        // Loaded with true so the table copies the record and the local list can go.
        FSha1Hasher::LoadFileHashes(List.Bytes.data(), int32(List.Bytes.size()), true);
    }
}

TEST(SecureHash, VerifyInlineComparesAndReports)
{
    const char* const Good = "verified contents";
    RecordWholeFileHash("verify_inline.pak", DigestOfText(Good));

    struct FCase
    {
        const char* Contents;
        const TCHAR* Path;
        bool bMissingIsError;
        ESha1VerifyResult Expected;
        bool bLogsError;
    };
    const FCase Cases[] = {
        { Good, TEXT("Paks/verify_inline.pak"), false, ESha1VerifyResult::Matched, false },
        { "tampered contents", TEXT("Paks/verify_inline.pak"), false, ESha1VerifyResult::Mismatched, true },
        { Good, TEXT("Paks/not_recorded.pak"), false, ESha1VerifyResult::NoRecordedHash, false },
        { Good, TEXT("Paks/not_recorded.pak"), true, ESha1VerifyResult::MissingHash, true },
    };
    for (const FCase& Case : Cases)
    {
        FLineCapture Capture;
        // The job owns the copied buffer and hashes its length without the terminator.
        FAsyncSHAVerify Job(AllocateCopy(Case.Contents), int32(std::strlen(Case.Contents)), true, Case.Path, Case.bMissingIsError);
        // No result exists until DoWork runs.
        EXPECT_EQ(Job.GetResult(), ESha1VerifyResult::NotRun);
        Job.DoWork();
        EXPECT_EQ(Job.GetResult(), Case.Expected) << Case.Contents;
        // Only a mismatch and a missing hash marked as an error log a line; a match and
        // NoRecordedHash stay quiet.
        EXPECT_EQ(Capture.Lines.Num(), Case.bLogsError ? 1 : 0) << Case.Contents;
        if (Case.bLogsError && Capture.Lines.Num() == 1)
        {
            EXPECT_TRUE(Capture.Lines[0].Contains(TEXT("SHA verification")));
            EXPECT_TRUE(Capture.Lines[0].Contains(TEXT("not_recorded.pak")) || Capture.Lines[0].Contains(TEXT("verify_inline.pak")));
            EXPECT_EQ(Capture.Verbosities[0], ELogVerbosity::Error);
        }
    }

    // An empty path compares with the digest given to the job.
    const FSha1Digest Expected = DigestOfText("abc");
    char Stack[] = "abc";
    // The buffer is on the stack and passed with false, so the job must neither free nor change
    // it.
    FAsyncSHAVerify Match(Stack, 3, false, TEXT(""), false, Expected.Hash);
    Match.DoWork();
    EXPECT_EQ(Match.GetResult(), ESha1VerifyResult::Matched);
    EXPECT_TRUE(Match.GetComputedHash() == Expected);
    EXPECT_STREQ(Stack, "abc");

    // Only "ab" is hashed, so the digest differs from that of "abc".
    FAsyncSHAVerify Differs(Stack, 2, false, TEXT(""), false, Expected.Hash);
    Differs.DoWork();
    EXPECT_EQ(Differs.GetResult(), ESha1VerifyResult::Mismatched);
}

namespace
{
    // A pool of its own installed as the process pool for one test.
    class SecureHashVerifyPool : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The process pool is saved and replaced by a two-thread pool; TearDown puts it back.
            SavedPool = GlobalThreadPool;
            Pool = FThreadPool::New();
            ASSERT_TRUE(Pool->Create(2));
            GlobalThreadPool = Pool;
            Done = FPlatformProcess::CreateSynchEvent(true);
        }

        void TearDown() override
        {
            // The saved pool is restored before the test pool is destroyed and freed.
            GlobalThreadPool = SavedPool;
            if (Pool)
            {
                Pool->Destroy();
                delete Pool;
            }
            delete Done;
        }

        // Queues a job and waits until its result has been delivered.
        ESha1VerifyResult QueueAndWait(FAsyncSHAVerify* Job)
        {
            // Without the reset, the trigger from an earlier job would satisfy the next wait at
            // once.
            Done->Reset();
            // The callback can run on a pool thread, so the result and the thread id are atomics;
            // the id tells whether the job ran on the pool or inline.
            FAsyncSHAVerify::Queue(Job, FAsyncSHAVerify::FOnVerified::CreateLambda([this](ESha1VerifyResult InResult) {
                Result.store(InResult);
                RunOn.store(FPlatformTLS::GetCurrentThreadId());
                Done->Trigger();
            }));
            EXPECT_TRUE(Done->Wait());
            return Result.load();
        }

        FThreadPool* SavedPool = nullptr;
        FThreadPool* Pool = nullptr;
        FEvent* Done = nullptr;
        std::atomic<ESha1VerifyResult> Result{ ESha1VerifyResult::NotRun };
        std::atomic<uint32> RunOn{ 0 };
    };
}

TEST_F(SecureHashVerifyPool, QueuedJobsRunOnThePoolAndReport)
{
    const char* const Good = "pooled contents";
    RecordWholeFileHash("verify_pooled.pak", DigestOfText(Good));

    EXPECT_EQ(QueueAndWait(new FAsyncSHAVerify(AllocateCopy(Good), int32(std::strlen(Good)), true, TEXT("verify_pooled.pak"), false)),
        ESha1VerifyResult::Matched);
    // The report came from a pool thread, not from the test's thread.
    EXPECT_NE(RunOn.load(), FPlatformTLS::GetCurrentThreadId());

    const char* const Bad = "pooled c0ntents";
    EXPECT_EQ(QueueAndWait(new FAsyncSHAVerify(AllocateCopy(Bad), int32(std::strlen(Bad)), true, TEXT("verify_pooled.pak"), false)),
        ESha1VerifyResult::Mismatched);

    // No hash is recorded and the missing-is-error flag is true, so the result is MissingHash.
    EXPECT_EQ(QueueAndWait(new FAsyncSHAVerify(AllocateCopy(Good), int32(std::strlen(Good)), true, TEXT("verify_none.pak"), true)),
        ESha1VerifyResult::MissingHash);
}

TEST_F(SecureHashVerifyPool, WithoutAPoolTheJobRunsAtOnce)
{
    // With no process pool, Queue runs the job and the callback in the caller's thread.
    GlobalThreadPool = nullptr;
    const char* const Good = "inline contents";
    RecordWholeFileHash("verify_nopool.pak", DigestOfText(Good));

    // 15 is the length of "inline c0ntents".
    EXPECT_EQ(QueueAndWait(new FAsyncSHAVerify(AllocateCopy("inline c0ntents"), 15, true, TEXT("verify_nopool.pak"), false)),
        ESha1VerifyResult::Mismatched);
    EXPECT_EQ(RunOn.load(), FPlatformTLS::GetCurrentThreadId());
}

TEST_F(SecureHashVerifyPool, DiscardedJobReportsNotRun)
{
    // A pool that is being destroyed discards new work at once in the caller's thread; the
    // job's owned buffer is still released (the allocator would report a leak in a checked
    // build, and a double free would crash).
    Pool->Destroy();
    // 9 is the length of "discarded"; the pool is already destroyed, so the job is discarded and
    // reports NotRun.
    EXPECT_EQ(QueueAndWait(new FAsyncSHAVerify(AllocateCopy("discarded"), 9, true, TEXT("verify_discard.pak"), true)),
        ESha1VerifyResult::NotRun);
}
