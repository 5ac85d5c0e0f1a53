// Shared by the translation-file and localization tests: a writer of ".locres" bytes that
// is independent of the reader under test, a temporary folder tree, and a capture of the
// lines of the localization log category.
#pragma once

#include "CoreTestHelpers.h"
#include "GlobalLogTestHelpers.h"
#include "Containers/StringConv.h"
#include "Logging/LogMacros.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace LocTest
{
    // Little-endian ".locres" bytes, written by hand.
    struct FLocResBytes
    {
        std::string Bytes;

        FLocResBytes& Int(int32 Value)
        {
            for (int Shift = 0; Shift < 32; Shift += 8)
            {
                Bytes.push_back(char((uint32(Value) >> Shift) & 0xFF));
            }
            return *this;
        }
        FLocResBytes& Hash(uint32 Value) { return Int(int32(Value)); }
        // 8-bit form: length counting the terminator, bytes, zero byte.
        FLocResBytes& Ansi(const std::string& Text)
        {
            Int(int32(Text.size() + 1));
            Bytes += Text;
            Bytes.push_back('\0');
            return *this;
        }
        // UTF-16 form: negative length counting the terminator, units, zero unit.
        FLocResBytes& Wide(const std::u16string& Text)
        {
            Int(-int32(Text.size() + 1));
            for (char16_t Unit : Text)
            {
                Bytes.push_back(char(Unit & 0xFF));
                Bytes.push_back(char(Unit >> 8));
            }
            Bytes.push_back('\0');
            Bytes.push_back('\0');
            return *this;
        }
        // One namespace holding one key record, all in the 8-bit form.
        static FLocResBytes Single(const std::string& Namespace, const std::string& Key, uint32 SourceHash, const std::string& Text)
        {
            FLocResBytes File;
            File.Int(1).Ansi(Namespace).Int(1).Ansi(Key).Hash(SourceHash).Ansi(Text);
            return File;
        }
    };

    // A fresh folder from mkdtemp, removed with the object.
    class FTempTree
    {
    public:
        FTempTree()
        {
            char Template[] = "/tmp/vtloctest.XXXXXX";
            if (mkdtemp(Template) != nullptr)
            {
                Root = Template;
            }
        }
        ~FTempTree()
        {
            std::error_code Ignored;
            std::filesystem::remove_all(Root, Ignored);
        }
        bool IsValid() const { return !Root.empty(); }

        void MakeFolder(const std::string& Relative) const
        {
            std::filesystem::create_directories(Root + "/" + Relative);
        }
        void WriteFile(const std::string& Relative, const std::string& Bytes) const
        {
            const std::filesystem::path Path(Root + "/" + Relative);
            std::filesystem::create_directories(Path.parent_path());
            if (FILE* Stream = std::fopen(Path.c_str(), "wb"))
            {
                std::fwrite(Bytes.data(), 1, Bytes.size(), Stream);
                std::fclose(Stream);
            }
        }
        FString Path(const std::string& Relative = std::string()) const
        {
            const std::string Native = Relative.empty() ? Root : Root + "/" + Relative;
            return FString(FUtf8ToWide(Native.c_str()).Get());
        }

    private:
        std::string Root;
    };

    // The lines of one log category written while the capture exists.
    class FLogCapture : public FOutputDevice
    {
    public:
        explicit FLogCapture(const FName& InCategory) : Category(InCategory)
        {
            // Lines held back from earlier tests must not reach this capture.
            ResetGlobalLogForTest();
            GetGlobalLog()->AddDevice(this);
        }
        ~FLogCapture() { GetGlobalLog()->RemoveDevice(this); }

        virtual void Write(const TCHAR* Text, ELogVerbosity::Type, const FName& LineCategory) override
        {
            if (LineCategory == Category)
            {
                Lines.Add(FString(Text ? Text : TEXT("")));
            }
        }
        const TArray<FString>& GetLines()
        {
            GetGlobalLog()->FlushThreadedLines();
            return Lines;
        }

    private:
        FName Category;
        TArray<FString> Lines;
    };
}
