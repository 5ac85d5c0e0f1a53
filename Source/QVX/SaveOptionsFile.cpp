// The options file is read as a stream of whitespace-separated values. Reading stops at the
// first value that does not parse: the numbers and bools from there on keep their cached
// values, while the two texts take whatever was read for them, which is the empty text once
// reading has stopped. Texts are single words, cut to a fixed number of bytes, and every
// byte of 0x80 or more reads back as '?'.
#include "SaveOptionsFile.h"

#include "Containers/StringConv.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace
{
    FStrucOptionsData GCachedOptions;

    // Formatted extraction from an open file: skips whitespace before each value and fails
    // for good at the first value that cannot be read.
    class FOptionsReader
    {
    public:
        explicit FOptionsReader(FILE* InFile) : File(InFile) {}

        // A decimal int32 with an optional sign; Value is left alone on failure.
        void Read(int32& Value)
        {
            int64 Parsed = 0;
            if (ReadInteger(Parsed))
            {
                Value = int32(Parsed);
            }
        }

        // The number 0 or 1; any other number fails.
        void Read(bool& Value)
        {
            int64 Parsed = 0;
            if (!ReadInteger(Parsed))
            {
                return;
            }
            if (Parsed != 0 && Parsed != 1)
            {
                bFailed = true;
                return;
            }
            Value = Parsed == 1;
        }

        // One word, of which at most MaxBytes bytes are kept; empty once reading has failed.
        FString ReadWord(int32 MaxBytes)
        {
            FString Word;
            if (bFailed || !SkipWhitespace())
            {
                bFailed = true;
                return Word;
            }
            int32 Kept = 0;
            bool bEnded = false;
            for (int Character = std::fgetc(File); Character != EOF; Character = std::fgetc(File))
            {
                if (IsWhitespace(Character))
                {
                    std::ungetc(Character, File);
                    break;
                }
                // A zero byte ends the text as stored; the rest of the word is skipped.
                bEnded = bEnded || Character == 0;
                if (!bEnded && Kept < MaxBytes)
                {
                    Word.AppendChar(Character < 0x80 ? TCHAR(Character) : TCHAR('?'));
                    ++Kept;
                }
            }
            return Word;
        }

    private:
        static bool IsWhitespace(int Character)
        {
            return Character == ' ' || Character == '\t' || Character == '\n' || Character == '\v' ||
                   Character == '\f' || Character == '\r';
        }

        // Positions the file on the next non-blank byte; false at the end of the file.
        bool SkipWhitespace()
        {
            for (int Character = std::fgetc(File); Character != EOF; Character = std::fgetc(File))
            {
                if (!IsWhitespace(Character))
                {
                    std::ungetc(Character, File);
                    return true;
                }
            }
            return false;
        }

        // Consumes a sign and every digit that follows; fails without a digit or when the
        // number does not fit an int32.
        bool ReadInteger(int64& Value)
        {
            if (bFailed || !SkipWhitespace())
            {
                bFailed = true;
                return false;
            }
            int Character = std::fgetc(File);
            const bool bNegative = Character == '-';
            if (Character == '-' || Character == '+')
            {
                Character = std::fgetc(File);
            }
            bool bDigits = false;
            bool bOverflow = false;
            int64 Magnitude = 0;
            for (; Character != EOF && std::isdigit(Character); Character = std::fgetc(File))
            {
                bDigits = true;
                if (!bOverflow)
                {
                    Magnitude = Magnitude * 10 + (Character - '0');
                    bOverflow = Magnitude > int64(std::numeric_limits<int32>::max()) + 1;
                }
            }
            if (Character != EOF)
            {
                std::ungetc(Character, File);
            }
            const int64 Signed = bNegative ? -Magnitude : Magnitude;
            if (!bDigits || bOverflow || Signed > std::numeric_limits<int32>::max())
            {
                bFailed = true;
                return false;
            }
            Value = Signed;
            return true;
        }

        FILE* File;
        bool bFailed = false;
    };

    void WriteLine(FILE* File, const char* Text, bool bLast)
    {
        std::fputs(Text, File);
        if (!bLast)
        {
            std::fputc('\n', File);
            std::fflush(File);
        }
    }

    void WriteValue(FILE* File, int32 Value, bool bLast = false)
    {
        char Text[16];
        std::snprintf(Text, sizeof(Text), "%d", Value);
        WriteLine(File, Text, bLast);
    }

    void WriteValue(FILE* File, bool Value)
    {
        WriteLine(File, Value ? "1" : "0", false);
    }

    void WriteValue(FILE* File, const FString& Value)
    {
        const FWideToUtf8 Converted(*Value, Value.Len(), 0);
        std::fwrite(Converted.Get(), 1, size_t(Converted.Length()), File);
        WriteLine(File, "", false);
    }
}

void USaveOptionsFile::WriteOptionInFile(int32 musicvolume, int32 soundvolume, int32 Resolution, bool fullscreen,
                                         int32 resolutionQuality, int32 antiAliasing, int32 ShadowQuality,
                                         int32 EffectsQuality, int32 PostProcessQuality, bool Occulus,
                                         bool axeInversion, int32 axeVertical, int32 axeHorizontal, FString pseudo,
                                         int32 typeVaisseau, FString nomPartie, bool FichierInit, int32 TypeVue)
{
    FILE* const File = std::fopen(FileName, "wb");
    if (File == nullptr)
    {
        return;
    }
    WriteValue(File, musicvolume);
    WriteValue(File, soundvolume);
    WriteValue(File, Resolution);
    WriteValue(File, fullscreen);
    WriteValue(File, resolutionQuality);
    WriteValue(File, antiAliasing);
    WriteValue(File, ShadowQuality);
    WriteValue(File, EffectsQuality);
    WriteValue(File, PostProcessQuality);
    WriteValue(File, Occulus);
    WriteValue(File, axeInversion);
    WriteValue(File, axeVertical);
    WriteValue(File, axeHorizontal);
    WriteValue(File, pseudo);
    WriteValue(File, typeVaisseau);
    WriteValue(File, nomPartie);
    WriteValue(File, FichierInit);
    WriteValue(File, TypeVue, true);
    std::fclose(File);
}

FStrucOptionsData USaveOptionsFile::ReadOptionFile(bool ReadFile)
{
    if (!ReadFile)
    {
        return GCachedOptions;
    }
    FILE* const File = std::fopen(FileName, "rb");
    if (File == nullptr)
    {
        return GCachedOptions;
    }
    FStrucOptionsData& Cache = GCachedOptions;
    FOptionsReader Reader(File);
    Reader.Read(Cache.m_musicvolume);
    Reader.Read(Cache.m_soundvolume);
    Reader.Read(Cache.m_Resolution);
    Reader.Read(Cache.m_fullscreen);
    Reader.Read(Cache.m_resolutionQuality);
    Reader.Read(Cache.m_antiAliasing);
    Reader.Read(Cache.m_ShadowQuality);
    Reader.Read(Cache.m_EffectsQuality);
    Reader.Read(Cache.m_PostProcessQuality);
    Reader.Read(Cache.m_Occulus);
    Reader.Read(Cache.m_axeInversion);
    Reader.Read(Cache.m_axeVertical);
    Reader.Read(Cache.m_axeHorizontal);
    Cache.m_Pseudo = Reader.ReadWord(MaxPseudoBytes);
    Reader.Read(Cache.m_TypeVaisseau);
    Cache.m_NomPartie = Reader.ReadWord(MaxNomPartieBytes);
    Reader.Read(Cache.m_FichierInit);
    Reader.Read(Cache.m_TypeVue);
    std::fclose(File);
    return Cache;
}

VT_IMPLEMENT_STRUCT(FStrucOptionsData, "/Script/QVX", 0,
    VT_PROPERTY(m_musicvolume, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_soundvolume, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_Resolution, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_fullscreen, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_resolutionQuality, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_antiAliasing, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_ShadowQuality, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_EffectsQuality, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_PostProcessQuality, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_Occulus, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_axeInversion, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_axeVertical, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_axeHorizontal, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_Pseudo, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_TypeVaisseau, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_NomPartie, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_FichierInit, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_TypeVue, CPF_Edit | CPF_BlueprintVisible))

namespace
{
    constexpr uint32 FinalCall = 0x00000001u;
    constexpr uint32 BlueprintCallable = 0x04000000u;
    constexpr uint32 StaticCallable = FinalCall | BlueprintCallable | FUNC_Native | FUNC_Public | FUNC_Static;
}

VT_IMPLEMENT_CLASS(USaveOptionsFile, UObject,
    VT_FUNCTION(WriteOptionInFile, StaticCallable, "musicvolume", "soundvolume", "Resolution", "fullscreen",
                "resolutionQuality", "antiAliasing", "ShadowQuality", "EffectsQuality", "PostProcessQuality",
                "Occulus", "axeInversion", "axeVertical", "axeHorizontal", "pseudo", "typeVaisseau", "nomPartie",
                "FichierInit", "TypeVue")
    VT_FUNCTION(ReadOptionFile, StaticCallable, "ReadFile"))
