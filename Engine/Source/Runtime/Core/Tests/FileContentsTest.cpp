// Whole-file loading and saving through the file manager: byte-order marks and encodings,
// 8-bit lines, failed writes, numbered names and the digest check of the verify flags.
#include "CoreTestHelpers.h"
#include "FileTestLayers.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileStack.h"
#include "Misc/FileContents.h"
#include "Misc/SecureHash.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VtFileTest::FTempDirTest;

    class FFileContentsTest : public FTempDirTest
    {
    };

    // A handle whose writes all fail, as on a full disk.
    class FFailingWriteHandle final : public IPlatformFileHandle
    {
    public:
        // Takes ownership of the wrapped handle and deletes it in the destructor.
        explicit FFailingWriteHandle(IPlatformFileHandle* InInner) : Inner(InInner) {}
        virtual ~FFailingWriteHandle() { delete Inner; }
        virtual int64 Position() override { return Inner->Position(); }
        virtual bool SeekTo(int64 NewPosition) override { return Inner->SeekTo(NewPosition); }
        virtual bool SeekFromEnd(int64 RelativeToEnd = 0) override { return Inner->SeekFromEnd(RelativeToEnd); }
        virtual bool Read(uint8* Destination, int64 Count) override { return Inner->Read(Destination, Count); }
        // Every write reports failure without touching the file, while reads, seeks and size pass
        // through.
        virtual bool Write(const uint8*, int64) override { return false; }
        virtual int64 Size() override { return Inner->Size(); }

    private:
        IPlatformFileHandle* Inner;
    };

    // A file layer that forwards every call to the layer below, except that handles opened for
    // writing are wrapped so their writes fail; opening and creating the file still succeed.
    class FFailingWriteLayer final : public IPlatformFile
    {
    public:
        // Attach must come before any other call, since every method goes through Lower.
        virtual bool Attach(IPlatformFile* LowerLevel, const TCHAR*) override { Lower = LowerLevel; return true; }
        virtual IPlatformFile* GetLower() override { return Lower; }
        virtual const TCHAR* GetLayerName() const override { return TEXT("FailingWrite"); }
        virtual bool IsFile(const TCHAR* F) override { return Lower->IsFile(F); }
        virtual int64 GetFileSize(const TCHAR* F) override { return Lower->GetFileSize(F); }
        virtual bool DeleteFile(const TCHAR* F) override { return Lower->DeleteFile(F); }
        virtual bool IsReadOnly(const TCHAR* F) override { return Lower->IsReadOnly(F); }
        virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override { return Lower->MoveFile(To, From); }
        virtual bool SetReadOnly(const TCHAR* F, bool bValue) override { return Lower->SetReadOnly(F, bValue); }
        virtual FDateTime GetModifiedTime(const TCHAR* F) override { return Lower->GetModifiedTime(F); }
        virtual void SetModifiedTime(const TCHAR* F, FDateTime T) override { Lower->SetModifiedTime(F, T); }
        virtual FDateTime GetAccessedTime(const TCHAR* F) override { return Lower->GetAccessedTime(F); }
        virtual FString GetNameAsStored(const TCHAR* F) override { return Lower->GetNameAsStored(F); }
        virtual IPlatformFileHandle* OpenForRead(const TCHAR* F) override { return Lower->OpenForRead(F); }
        virtual IPlatformFileHandle* OpenForWrite(const TCHAR* F, bool bAppend, bool bAllowRead) override
        {
            IPlatformFileHandle* Handle = Lower->OpenForWrite(F, bAppend, bAllowRead);
            // A failed open passes null through instead of being wrapped.
            return Handle ? new FFailingWriteHandle(Handle) : nullptr;
        }
        virtual bool IsDirectory(const TCHAR* D) override { return Lower->IsDirectory(D); }
        virtual bool MakeDirectory(const TCHAR* D) override { return Lower->MakeDirectory(D); }
        virtual bool RemoveDirectory(const TCHAR* D) override { return Lower->RemoveDirectory(D); }
        virtual bool VisitDirectory(const TCHAR* D, IDirectoryVisitor& V) override { return Lower->VisitDirectory(D, V); }

    private:
        IPlatformFile* Lower = nullptr;
    };

    // Registers whole-file digests for the given names (list format: name, NUL, 20 bytes).
    void RecordDigest(const char* Name, const uint8* Digest)
    {
        // The name's terminator is pushed explicitly because a std::string does not store it as
        // content; the 20 digest bytes follow it.
        std::string Record(Name);
        Record.push_back('\0');
        Record.append(reinterpret_cast<const char*>(Digest), 20);
        FSha1Hasher::LoadFileHashes(reinterpret_cast<const uint8*>(Record.data()), int32(Record.size()), true);
    }
}

TEST_F(FFileContentsTest, LoadStringDecodesByteOrderMarksAndUtf8)
{
    struct FCase { std::string Bytes; std::u16string Expected; };
    const FCase Cases[] = {
        { std::string("\xFF\xFE" "A\0B\0", 6), u"AB" },
        { std::string("\xFE\xFF\0A\0B", 6), u"AB" },
        { "\xEF\xBB\xBF" "AB", u"AB" },
        { "AB", u"AB" },
        // An odd count is not UTF-16.
        { "\xFF\xFE" "A", u"??A" },
        { "\xFF\xFE", u"" },
        { "", u"" },
        { std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), u"\U0001F600" },
        { "\xEF\xBB\xBF\xF0\x9F\x98\x80!", u"\U0001F600!" },
    };
    for (const FCase& C : Cases)
    {
        WriteNative(Native("in.txt"), C.Bytes);
        // Starting from "old" shows that the result replaces the string rather than appending to
        // it.
        FString Result(TEXT("old"));
        ASSERT_TRUE(FFileContents::LoadString(Result, *Path(TEXT("in.txt")))) << testing::PrintToString(C.Bytes);
        EXPECT_EQ(std::u16string(*Result), C.Expected) << testing::PrintToString(C.Bytes);
    }

    FString Unchanged(TEXT("keep"));
    // A missing file fails and leaves the string as it was.
    EXPECT_FALSE(FFileContents::LoadString(Unchanged, *Path(TEXT("missing.txt"))));
    EXPECT_TEXT_EQ(Unchanged, TEXT("keep"));
}

TEST_F(FFileContentsTest, SaveStringWritesTheChosenEncodingAndReadsItBack)
{
    const char16_t Emoji[] = u"a\U0001F600";
    struct FCase { const char16_t* Text; EFileTextEncoding Encoding; std::string Bytes; bool bRoundTrips; };
    // Auto writes plain bytes for "AB" but switches to UTF-16 with a little-endian mark once a
    // character above 0x7F appears. Ansi turns a character it cannot hold into "?", so that case
    // cannot read back the same. Utf16 with an empty string writes no bytes at all, not even a
    // mark.
    const FCase Cases[] = {
        { u"AB", EFileTextEncoding::Auto, "AB", true },
        { u"A\u00E9", EFileTextEncoding::Auto, std::string("\xFF\xFE" "A\0\xE9\0", 6), true },
        { u"A\u00E9", EFileTextEncoding::Ansi, "A?", false },
        { u"A", EFileTextEncoding::Utf16, std::string("\xFF\xFE" "A\0", 4), true },
        { u"\u00E9", EFileTextEncoding::Utf8WithMark, "\xEF\xBB\xBF\xC3\xA9", true },
        { Emoji, EFileTextEncoding::Utf8, "a\xF0\x9F\x98\x80", true },
        { Emoji, EFileTextEncoding::Utf8WithMark, "\xEF\xBB\xBF" "a\xF0\x9F\x98\x80", true },
        { Emoji, EFileTextEncoding::Auto, std::string("\xFF\xFE" "a\0\x3D\xD8\x00\xDE", 8), true },
        { u"", EFileTextEncoding::Utf16, "", true },
    };
    for (const FCase& C : Cases)
    {
        // The folder does not exist yet the first time: the saver creates it.
        const FString File = Path(TEXT("deeper/saved.txt"));
        ASSERT_TRUE(FFileContents::SaveString(FString(C.Text), *File, C.Encoding)) << int32(C.Encoding);
        EXPECT_EQ(ReadNative(Native("deeper/saved.txt")), C.Bytes) << int32(C.Encoding);
        FString Back;
        ASSERT_TRUE(FFileContents::LoadString(Back, *File));
        // Lossy encodings are checked only on their bytes.
        if (C.bRoundTrips)
        {
            EXPECT_EQ(std::u16string(*Back), std::u16string(C.Text)) << int32(C.Encoding);
        }
    }
}

TEST_F(FFileContentsTest, SaversReportFilesThatCannotBeWritten)
{
    TArray<uint8> Bytes;
    Bytes.Add(1);
    Bytes.Add(2);
    // A path under a regular file cannot be created.
    WriteNative(Native("plain"), "x");
    EXPECT_FALSE(FFileContents::SaveBytes(Bytes, *Path(TEXT("plain/inside.bin"))));
    EXPECT_FALSE(FFileContents::SaveString(FString(TEXT("text")), *Path(TEXT("plain/inside.txt"))));

    // The file is created but every write fails.
    FFailingWriteLayer Failing;
    // The failing layer sits above SavedTop and becomes the stack's top, so file manager writes go
    // through it.
    Failing.Attach(SavedTop, TEXT(""));
    FPlatformFileStack::Get().SetTop(&Failing);
    const EFileTextEncoding Encodings[] = { EFileTextEncoding::Auto, EFileTextEncoding::Ansi, EFileTextEncoding::Utf16,
        EFileTextEncoding::Utf8WithMark, EFileTextEncoding::Utf8 };
    // Every encoding, marked or not, must report the failed write.
    for (EFileTextEncoding Encoding : Encodings)
    {
        EXPECT_FALSE(FFileContents::SaveString(FString(TEXT("text \u00E9")), *Path(TEXT("full.txt")), Encoding)) << int32(Encoding);
    }
    EXPECT_FALSE(FFileContents::SaveBytes(Bytes, *Path(TEXT("full.bin"))));
    // Nothing to write: creating the file is all there is, and it worked.
    EXPECT_TRUE(FFileContents::SaveString(FString(), *Path(TEXT("empty.txt"))));
    // The previous top is restored here, because Failing is a local and the stack must not keep
    // pointing at it once the test ends.
    FPlatformFileStack::Get().SetTop(SavedTop);

    // The same file manager passed explicitly, no layer in between: the save works.
    EXPECT_TRUE(FFileContents::SaveBytes(Bytes, *Path(TEXT("fine.bin")), &IFileManager::Get()));
    EXPECT_EQ(ReadNative(Native("fine.bin")), std::string("\x01\x02", 2));
}

TEST_F(FFileContentsTest, LoadFileToByteArray)
{
    WriteNative(Native("data.bin"), Pattern(5000));
    TArray<uint8> Bytes;
    // The array starts with one element, to show that a load replaces the contents rather than
    // appending.
    Bytes.Add(42);
    ASSERT_TRUE(LoadFileToByteArray(Bytes, *Path(TEXT("data.bin"))));
    ASSERT_EQ(Bytes.Num(), 5000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes.GetData()), 5000), Pattern(5000));

    TArray<uint8> Kept;
    Kept.Add(42);
    // A failed load leaves the array untouched.
    EXPECT_FALSE(LoadFileToByteArray(Kept, *Path(TEXT("missing.bin"))));
    ASSERT_EQ(Kept.Num(), 1);
    EXPECT_EQ(Kept[0], 42);

    WriteNative(Native("empty.bin"), "");
    // An empty file succeeds and empties an array that held 5000 elements.
    ASSERT_TRUE(LoadFileToByteArray(Bytes, *Path(TEXT("empty.bin"))));
    EXPECT_EQ(Bytes.Num(), 0);
}

TEST_F(FFileContentsTest, LoadAnsiLinesSplitsAtEveryLineEnd)
{
    struct FCase { std::string Bytes; std::vector<std::u16string> Lines; };
    // "\r\n", a lone "\r" and a lone "\n" each end a line, and the text after the last end always
    // forms a line, even when empty. So "\n\r\n\r" has three line ends and gives four empty lines,
    // and an empty file gives one. Bytes widen one by one, so a two-byte sequence gives two "?".
    const FCase Cases[] = {
        { "ab\r\nc\rd\n", { u"ab", u"c", u"d", u"" } },
        { "", { u"" } },
        { "x", { u"x" } },
        { "\n\r\n\r", { u"", u"", u"", u"" } },
        { "caf\xC3\xA9", { u"caf??" } },
    };
    for (const FCase& C : Cases)
    {
        WriteNative(Native("lines.txt"), C.Bytes);
        TArray<FString> Lines;
        // The line already in the array must stay first, because the loader appends.
        Lines.Add(FString(TEXT("kept")));
        ASSERT_TRUE(FFileContents::LoadAnsiLines(*Path(TEXT("lines.txt")), nullptr, Lines));
        ASSERT_EQ(size_t(Lines.Num()), C.Lines.size() + 1) << testing::PrintToString(C.Bytes);
        EXPECT_TEXT_EQ(Lines[0], TEXT("kept"));
        for (size_t Index = 0; Index < C.Lines.size(); ++Index)
        {
            EXPECT_EQ(std::u16string(*Lines[int32(Index) + 1]), C.Lines[Index]) << testing::PrintToString(C.Bytes);
        }
    }

    TArray<FString> Untouched;
    // A missing file fails without adding lines.
    EXPECT_FALSE(FFileContents::LoadAnsiLines(*Path(TEXT("missing.txt")), &IFileManager::Get(), Untouched));
    EXPECT_EQ(Untouched.Num(), 0);
}

TEST_F(FFileContentsTest, NextBitmapFileNameSkipsTakenNamesAndNeverGoesBack)
{
    WriteNative(Native("shot00000.png"), "");
    WriteNative(Native("shot00001.png"), "");
    const FString Prefix = Path(TEXT("shot"));
    // LastBitmapIndex is static state shared across calls; -1 makes the search begin at the first
    // number.
    FFileContents::LastBitmapIndex = -1;

    FString Name(TEXT("old"));
    // With 00000 and 00001 taken, the first free name is 00002 and the index records 2; the next
    // call continues after it and gives 00003.
    ASSERT_TRUE(FFileContents::NextBitmapFileName(*Prefix, TEXT("png"), Name));
    EXPECT_TEXT_EQ(Name, Path(TEXT("shot00002.png")));
    EXPECT_EQ(FFileContents::LastBitmapIndex, 2);
    ASSERT_TRUE(FFileContents::NextBitmapFileName(*Prefix, TEXT("png"), Name));
    EXPECT_TEXT_EQ(Name, Path(TEXT("shot00003.png")));

    // At 99999, the largest five-digit number, no name is left: the call fails, empties Name and
    // leaves the index unchanged.
    FFileContents::LastBitmapIndex = 99999;
    EXPECT_FALSE(FFileContents::NextBitmapFileName(*Prefix, TEXT("png"), Name));
    EXPECT_TRUE(Name.IsEmpty());
    EXPECT_EQ(FFileContents::LastBitmapIndex, 99999);
    // Reset so other tests start from the same static state.
    FFileContents::LastBitmapIndex = -1;
}

TEST_F(FFileContentsTest, VerifyFlagsFailLoadsThatDoNotMatchTheirDigest)
{
    const std::string Content = "verified content";
    uint8 Good[20];
    // Good is the real digest of the content; Bad differs in its first byte, so the digest
    // recorded for the bad file never matches.
    FSha1Hasher::DigestOf(Content.data(), int32(Content.size()), Good);
    uint8 Bad[20];
    std::memcpy(Bad, Good, 20);
    Bad[0] ^= 0xFF;
    RecordDigest("vtfilecontents_good.txt", Good);
    RecordDigest("vtfilecontents_bad.txt", Bad);
    WriteNative(Native("vtfilecontents_good.txt"), Content);
    WriteNative(Native("vtfilecontents_bad.txt"), Content);
    WriteNative(Native("vtfilecontents_unrecorded.txt"), Content);

    const uint32 Verify = EFileLoadVerify::VerifyHash;
    const uint32 Strict = EFileLoadVerify::VerifyHash | EFileLoadVerify::MissingHashIsError;
    struct FCase { const TCHAR* Name; uint32 Flags; bool bLoads; };
    // VerifyHash fails on a recorded digest that does not match but passes a file with no record;
    // adding MissingHashIsError makes a missing record fail too.
    const FCase Cases[] = {
        { TEXT("vtfilecontents_good.txt"), Verify, true },
        { TEXT("vtfilecontents_good.txt"), Strict, true },
        { TEXT("vtfilecontents_bad.txt"), Verify, false },
        { TEXT("vtfilecontents_bad.txt"), EFileLoadVerify::None, true },
        // The strict flag alone asks for nothing.
        { TEXT("vtfilecontents_bad.txt"), EFileLoadVerify::MissingHashIsError, true },
        { TEXT("vtfilecontents_unrecorded.txt"), Verify, true },
        { TEXT("vtfilecontents_unrecorded.txt"), Strict, false },
    };
    for (const FCase& C : Cases)
    {
        FString Result(TEXT("before"));
        EXPECT_EQ(FFileContents::LoadString(Result, *Path(C.Name), C.Flags), C.bLoads) << testing::PrintToString(FString(C.Name)) << " flags " << C.Flags;
        // A failed verification must leave the caller's string unchanged, not partly filled.
        EXPECT_TEXT_EQ(Result, C.bLoads ? TEXT("verified content") : TEXT("before"));
    }
}
