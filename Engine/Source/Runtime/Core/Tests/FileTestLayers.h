// Test support for the file tests: a temporary folder under the system temp directory, and
// a pass-through layer whose handles record every read and write size they are given.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFileStack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace VtFileTest
{
    // Widens byte for byte with no UTF-8 decoding: each char becomes one TCHAR holding its
    // unsigned value, so only ASCII text comes through unchanged; the mkdtemp folder names and the
    // process-unique names passed in are ASCII.
    inline FString Utf8ToText(const std::string& Text)
    {
        FString Result;
        for (char Character : Text)
        {
            Result.AppendChar(static_cast<TCHAR>(static_cast<unsigned char>(Character)));
        }
        return Result;
    }

    // Sizes passed to the handles of a FCountingLayer.
    struct FHandleLog
    {
        // Requested counts in call order, logged whether or not the call then succeeds.
        std::vector<int64> Reads;
        std::vector<int64> Writes;
        // Target positions given to SeekTo; SeekFromEnd is not logged.
        std::vector<int64> Seeks;
        void Clear() { Reads.clear(); Writes.clear(); Seeks.clear(); }
    };

    // Owns the inner handle and deletes it with itself; Log belongs to the FCountingLayer, which
    // must outlive every handle it wrapped.
    class FCountingHandle final : public IPlatformFileHandle
    {
    public:
        FCountingHandle(IPlatformFileHandle* InInner, FHandleLog& InLog) : Inner(InInner), Log(InLog) {}
        virtual ~FCountingHandle() { delete Inner; }
        virtual int64 Position() override { return Inner->Position(); }
        virtual bool SeekTo(int64 NewPosition) override { Log.Seeks.push_back(NewPosition); return Inner->SeekTo(NewPosition); }
        virtual bool SeekFromEnd(int64 RelativeToEnd = 0) override { return Inner->SeekFromEnd(RelativeToEnd); }
        // The count is logged before forwarding, so the log shows what the archive asked for
        // rather than what was actually read.
        virtual bool Read(uint8* Destination, int64 Count) override { Log.Reads.push_back(Count); return Inner->Read(Destination, Count); }
        virtual bool Write(const uint8* Source, int64 Count) override { Log.Writes.push_back(Count); return Inner->Write(Source, Count); }
        virtual int64 Size() override { return Inner->Size(); }

    private:
        IPlatformFileHandle* Inner;
        FHandleLog& Log;
    };

    // Passes everything to the layer below; opened handles count their traffic.
    class FCountingLayer final : public IPlatformFile
    {
    public:
        FHandleLog Log;

        // Must be called before any other member, since Lower starts null and each call goes
        // straight to it; the name argument is ignored.
        virtual bool Attach(IPlatformFile* LowerLevel, const TCHAR*) override { Lower = LowerLevel; return true; }
        virtual IPlatformFile* GetLower() override { return Lower; }
        virtual const TCHAR* GetLayerName() const override { return TEXT("Counting"); }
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
        virtual IPlatformFileHandle* OpenForRead(const TCHAR* F) override { return Wrap(Lower->OpenForRead(F)); }
        virtual IPlatformFileHandle* OpenForWrite(const TCHAR* F, bool bAppend, bool bAllowRead) override
        {
            return Wrap(Lower->OpenForWrite(F, bAppend, bAllowRead));
        }
        virtual bool IsDirectory(const TCHAR* D) override { return Lower->IsDirectory(D); }
        virtual bool MakeDirectory(const TCHAR* D) override { return Lower->MakeDirectory(D); }
        virtual bool RemoveDirectory(const TCHAR* D) override { return Lower->RemoveDirectory(D); }
        virtual bool VisitDirectory(const TCHAR* D, IDirectoryVisitor& V) override { return Lower->VisitDirectory(D, V); }

    private:
        // A failed open stays null so callers see the same failure; every wrapped handle logs into
        // this layer's single Log.
        IPlatformFileHandle* Wrap(IPlatformFileHandle* Handle) { return Handle ? new FCountingHandle(Handle, Log) : nullptr; }
        IPlatformFile* Lower = nullptr;
    };

    // A fresh folder from mkdtemp for each test (removed afterwards) and the chain's top
    // layer restored to what it was.
    class FTempDirTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            char Template[] = "/tmp/vtfiletest.XXXXXX";
            // mkdtemp replaces the six X in place with a unique suffix and creates the folder; a
            // fatal failure here stops the test before its body runs.
            ASSERT_NE(mkdtemp(Template), nullptr);
            NativeDir = Template;
            // Dir ends with a slash so Path can append names directly.
            Dir = Utf8ToText(NativeDir) + TEXT("/");
            // Saved before the test can install any layer, so TearDown restores the chain as it
            // found it.
            SavedTop = &FPlatformFileStack::Get().GetTop();
        }
        void TearDown() override
        {
            FPlatformFileStack::Get().SetTop(SavedTop);
            std::error_code Ignored;
            // The error_code overload reports failure there instead of throwing, so a failed
            // cleanup does not fail the test.
            std::filesystem::remove_all(NativeDir, Ignored);
        }
        FString Path(const TCHAR* Name) const { return Dir + Name; }
        std::string Native(const char* Name) const { return NativeDir + "/" + Name; }

        // Writes the bytes with the C library, independent of the code under test.
        static void WriteNative(const std::string& File, const std::string& Bytes)
        {
            FILE* Stream = std::fopen(File.c_str(), "wb");
            // An ASSERT inside a void helper returns only from the helper; the calling test
            // carries on.
            ASSERT_NE(Stream, nullptr) << File;
            std::fwrite(Bytes.data(), 1, Bytes.size(), Stream);
            std::fclose(Stream);
        }
        static std::string ReadNative(const std::string& File)
        {
            std::string Result;
            // A file that cannot be opened reads back as an empty string.
            if (FILE* Stream = std::fopen(File.c_str(), "rb"))
            {
                char Chunk[4096];
                size_t Count;
                while ((Count = std::fread(Chunk, 1, sizeof(Chunk), Stream)) > 0)
                {
                    Result.append(Chunk, Count);
                }
                std::fclose(Stream);
            }
            return Result;
        }
        static std::string Pattern(size_t Size)
        {
            std::string Bytes(Size, '\0');
            for (size_t Index = 0; Index < Size; ++Index)
            {
                // Byte i is (7i + i/251) mod 256; index 251 gives 1758 mod 256 = 222. Since 7 *
                // 256 is a multiple of 256, bytes 256 apart differ only through the second term,
                // by 1 or 2, so they never match and data read from a shifted offset shows up.
                Bytes[Index] = static_cast<char>((Index * 7 + Index / 251) & 0xff);
            }
            return Bytes;
        }

        std::string NativeDir;
        FString Dir;
        // Null until SetUp runs.
        IPlatformFile* SavedTop = nullptr;
    };
}
