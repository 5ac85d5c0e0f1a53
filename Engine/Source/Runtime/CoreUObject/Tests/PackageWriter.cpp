#include "PackageWriter.h"

namespace
{
    struct FByteSink
    {
        std::vector<uint8> Bytes;
        bool bSwapped = false;

        void Put(uint64 Value, int32 Size)
        {
            for (int32 Index = 0; Index < Size; ++Index)
            {
                const int32 Shift = bSwapped ? (Size - 1 - Index) * 8 : Index * 8;
                Bytes.push_back(uint8(Value >> Shift));
            }
        }
        void I32(int32 V) { Put(uint32(V), 4); }
        void U32(uint32 V) { Put(V, 4); }
        void Str(const std::string& S)
        {
            if (S.empty()) { I32(0); return; }
            I32(int32(S.size() + 1));
            Bytes.insert(Bytes.end(), S.begin(), S.end());
            Bytes.push_back(0);
        }
        void Patch(size_t At, int32 V)
        {
            for (int32 Index = 0; Index < 4; ++Index)
            {
                const int32 Shift = bSwapped ? (3 - Index) * 8 : Index * 8;
                Bytes[At + Index] = uint8(uint32(V) >> Shift);
            }
        }
    };
}

std::vector<uint8> WriteTestPackage(const FTestPackage& P)
{
    FByteSink S;
    S.bSwapped = P.bSwapped;
    S.U32(P.Tag);
    S.I32(P.LegacyVersion);
    if (P.LegacyVersion < 0)
    {
        if (P.LegacyVersion != -4) S.I32(864);
        S.I32(P.FileVersion);
        S.I32(P.LicenseeVersion);
        if (P.LegacyVersion <= -2)
        {
            S.I32(int32(P.CustomVersions.size()));
            for (const auto& [Key, Version] : P.CustomVersions)
            {
                if (P.LegacyVersion == -2) { S.U32(Key); S.I32(Version); }
                else { S.U32(1); S.U32(2); S.U32(3); S.U32(Key); S.I32(Version); S.Str("Custom"); }
            }
        }
    }
    const int32 Version = P.FileVersion == 0 && P.LicenseeVersion == 0 ? 434 : P.FileVersion;
    const size_t HeaderSizeAt = S.Bytes.size();
    S.I32(0);
    S.Str(P.Folder);
    S.U32(P.PackageFlags);
    S.I32(int32(P.Names.size()));
    const size_t NameOffsetAt = S.Bytes.size();
    S.I32(0);
    S.I32(int32(P.Exports.size()));
    const size_t ExportOffsetAt = S.Bytes.size();
    S.I32(0);
    S.I32(int32(P.Imports.size()));
    const size_t ImportOffsetAt = S.Bytes.size();
    S.I32(0);
    S.I32(0); // dependency table
    if (Version >= 384) { S.I32(0); S.I32(0); }
    S.I32(0); // thumbnails
    for (uint32 Word : P.Guid) S.U32(Word);
    S.I32(1); S.I32(5); S.I32(6); // save history
    if (Version >= 336)
    {
        S.Put(P.EngineMajor, 2); S.Put(P.EngineMinor, 2); S.Put(P.EnginePatch, 2);
        S.U32(P.EngineChangelist);
        S.Str("Branch");
    }
    else
    {
        S.I32(int32(P.EngineChangelist));
    }
    S.U32(0);                               // chunk compression flags
    S.I32(1); S.I32(1); S.I32(2); S.I32(3); S.I32(4); // one chunk
    S.U32(99);                              // source value
    S.I32(1); S.Str("Extra");
    S.I32(1); for (int32 I = 0; I < 5; ++I) S.I32(I + 1); S.I32(2); S.I32(0); S.I32(3);
    S.I32(0);                               // registry data
    S.Put(uint64(0x123456789ull), 8);       // bulk data offset
    if (Version >= 224) S.I32(0);
    if (Version >= 326) { S.I32(1); S.I32(P.ChunkId); }
    else if (Version >= 278) S.I32(P.ChunkId);

    S.Patch(NameOffsetAt, int32(S.Bytes.size()));
    for (const std::string& Name : P.Names) S.Str(Name);
    S.Patch(ImportOffsetAt, int32(S.Bytes.size()));
    for (const FTestImport& I : P.Imports)
    {
        S.I32(I.ClassPackageName); S.I32(0); S.I32(I.ClassName); S.I32(0);
        S.I32(I.OuterRef); S.I32(I.ObjectName); S.I32(0);
    }
    S.Patch(ExportOffsetAt, int32(S.Bytes.size()));
    for (const FTestExport& E : P.Exports)
    {
        S.I32(E.ClassRef); S.I32(E.SuperRef); S.I32(E.OuterRef);
        S.I32(E.ObjectName); S.I32(E.ObjectNumber);
        S.U32(E.ObjectFlags & 0x0054003Fu);
        S.I32(E.DataSize); S.I32(E.DataOffset);
        S.U32(E.bForeign); S.U32(E.bSkipOnClient); S.U32(E.bSkipOnServer);
        for (uint32 Word : E.Guid) S.U32(Word);
        S.U32(E.PackageFlags);
        if (Version >= 365) S.U32(E.bSkipInEditorGame);
    }
    S.Patch(HeaderSizeAt, int32(S.Bytes.size()));
    S.U32(P.ClosingTag);
    return S.Bytes;
}
