/*
 * Turns an FTestPackage description into the bytes of a package file. WriteBody emits the summary
 * with placeholder offsets, then the name, import and export tables, patching each placeholder
 * once its table is placed, and then appends each export's data. The uncompressed path patches the
 * bulk data offset and appends the bulk data and closing tag. The compressed path keeps the
 * summary uncompressed at the file's head, Zlib-compresses the body in the ranges ChunkRanges
 * picks, and repeats until the chunk table it wrote describes the chunks it stored.
 * LayoutTestPackage runs the same layout steps to report where the header ends and each export's
 * data begins.
 */
#include "PackageWriter.h"
#include "Containers/Array.h"
#include "Misc/Compression.h"
#include "Serialization/MemoryArchive.h"

#include <algorithm>

namespace
{
    // Appends integers byte by byte, least significant first unless bSwapped. Example: Put(0x0102,
    // 2) appends 02 01, or 01 02 when swapped.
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
        // The length counts the terminating zero: "Branch" becomes 7, then six characters, then 0.
        // An empty string is written as the length 0 alone.
        void Str(const std::string& S)
        {
            if (S.empty()) { I32(0); return; }
            I32(int32(S.size() + 1));
            Bytes.insert(Bytes.end(), S.begin(), S.end());
            Bytes.push_back(0);
        }
        // Overwrites bytes already written, in the same byte order as Put; At plus the width must
        // lie inside Bytes.
        void Patch64(size_t At, int64 V)
        {
            for (int32 Index = 0; Index < 8; ++Index)
            {
                const int32 Shift = bSwapped ? (7 - Index) * 8 : Index * 8;
                Bytes[At + Index] = uint8(uint64(V) >> Shift);
            }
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

    // Raw offsets and sizes index the uncompressed body, stored ones index the file.
    struct FChunk
    {
        int32 RawOffset = 0;
        int32 RawSize = 0;
        int32 StoredOffset = 0;
        int32 StoredSize = 0;
    };

    struct FBodyLayout : FTestPackageLayout
    {
        // Position of the 8-byte bulk data offset inside the summary.
        size_t BulkDataOffsetAt = 0;
    };

    // The uncompressed package without bulk data area and closing tag, with its layout. A
    // compressed package gets Chunks as its chunk table.
    std::vector<uint8> WriteBody(const FTestPackage& P, const std::vector<FChunk>* Chunks, FBodyLayout& Layout, size_t& OutSummarySize)
    {
        FByteSink S;
        S.bSwapped = P.bSwapped;
        S.U32(P.Tag);
        S.I32(P.LegacyVersion);
        // A negative LegacyVersion adds the version fields. -4 leaves out the word 864, and
        // versions of -2 and below add custom versions: -2 as plain key and version pairs, lower
        // ones with three extra words before the key and a name after the version.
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
        // Version is 434 when FileVersion and LicenseeVersion are both 0, otherwise FileVersion,
        // and it picks the optional fields. Example: FileVersion 300 omits the two zeros gated at
        // 384 and the engine version fields, writes one zero after the bulk data offset and
        // ChunkId without a count, and exports omit bSkipInEditorGame.
        const int32 Version = P.FileVersion == 0 && P.LicenseeVersion == 0 ? 434 : P.FileVersion;
        // The header size and the table offsets are written as 0 and their positions kept, so they
        // can be patched once the tables are placed.
        const size_t HeaderSizeAt = S.Bytes.size();
        S.I32(0);
        S.Str(P.Folder);
        // A compressed body sets bit 0x02000000 in the written flags; P.PackageFlags is left
        // unchanged.
        S.U32(Chunks ? (P.PackageFlags | 0x02000000u) : P.PackageFlags);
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
        // Each chunk adds 16 bytes to the summary, so the chunk count shifts every later position.
        if (Chunks)
        {
            S.U32(ECompressionFlags::Zlib);
            S.I32(int32(Chunks->size()));
            for (const FChunk& C : *Chunks) { S.I32(C.RawOffset); S.I32(C.RawSize); S.I32(C.StoredOffset); S.I32(C.StoredSize); }
        }
        else
        {
            S.U32(0);                               // chunk compression flags
            S.I32(1); S.I32(1); S.I32(2); S.I32(3); S.I32(4); // one chunk, unused
        }
        S.U32(99);                              // source value
        S.I32(1); S.Str("Extra");
        S.I32(1); for (int32 I = 0; I < 5; ++I) S.I32(I + 1); S.I32(2); S.I32(0); S.I32(3);
        S.I32(0);                               // registry data
        const size_t BulkDataOffsetAt = S.Bytes.size();
        // Placeholder, overwritten by PatchBulkDataOffset on both write paths.
        S.Put(uint64(0x123456789ull), 8);       // bulk data offset
        if (Version >= 224) S.I32(0);
        if (Version >= 326) { S.I32(1); S.I32(P.ChunkId); }
        else if (Version >= 278) S.I32(P.ChunkId);

        // OutSummarySize is taken before the name table, so the summary is everything written up
        // to here.
        OutSummarySize = S.Bytes.size();
        S.Patch(NameOffsetAt, int32(S.Bytes.size()));
        for (const std::string& Name : P.Names) S.Str(Name);
        S.Patch(ImportOffsetAt, int32(S.Bytes.size()));
        for (const FTestImport& I : P.Imports)
        {
            S.I32(I.ClassPackageName); S.I32(0); S.I32(I.ClassName); S.I32(0);
            S.I32(I.OuterRef); S.I32(I.ObjectName); S.I32(0);
        }
        S.Patch(ExportOffsetAt, int32(S.Bytes.size()));
        std::vector<size_t> DataFieldsAt;
        for (const FTestExport& E : P.Exports)
        {
            S.I32(E.ClassRef); S.I32(E.SuperRef); S.I32(E.OuterRef);
            S.I32(E.ObjectName); S.I32(E.ObjectNumber);
            // Bits of ObjectFlags outside 0x0054003F are dropped.
            S.U32(E.ObjectFlags & 0x0054003Fu);
            // The position of DataSize and DataOffset is kept so both can be patched once the data
            // is placed.
            DataFieldsAt.push_back(S.Bytes.size());
            S.I32(E.DataSize); S.I32(E.DataOffset);
            S.U32(E.bForeign); S.U32(E.bSkipOnClient); S.U32(E.bSkipOnServer);
            for (uint32 Word : E.Guid) S.U32(Word);
            S.U32(E.PackageFlags);
            if (Version >= 365) S.U32(E.bSkipInEditorGame);
        }
        // The header size covers the summary and all tables and ends where the first export's data
        // begins.
        S.Patch(HeaderSizeAt, int32(S.Bytes.size()));
        Layout.HeaderSize = int32(S.Bytes.size());
        Layout.DataOffsets.clear();
        for (size_t Index = 0; Index < P.Exports.size(); ++Index)
        {
            const FTestExport& E = P.Exports[Index];
            Layout.DataOffsets.push_back(int32(S.Bytes.size()));
            // With bKeepDataFields the export keeps the DataSize and DataOffset of the description
            // even when they differ from the data written; otherwise they are patched to the real
            // size and position.
            if (!E.bKeepDataFields)
            {
                S.Patch(DataFieldsAt[Index], int32(E.Data.size()));
                S.Patch(DataFieldsAt[Index] + 4, int32(S.Bytes.size()));
            }
            S.Bytes.insert(S.Bytes.end(), E.Data.begin(), E.Data.end());
        }
        // The bulk data area follows the body in the file; behind stored chunks for a
        // compressed package, so its file offset is known only to the caller.
        const bool bFill = !P.bKeepBulkDataOffset && (!P.BulkData.empty() || P.bCompressed);
        Layout.BulkDataOffset = bFill ? int64(S.Bytes.size()) : P.BulkDataOffset;
        Layout.BulkDataOffsetAt = BulkDataOffsetAt;
        return S.Bytes;
    }

    std::vector<uint8> CompressBlock(const uint8* Raw, int32 Size)
    {
        TArray<uint8> Stored;
        FMemoryWriter Writer(Stored);
        // The raw range is copied and compressed with Zlib into Stored through the writer; the
        // returned block is exactly what the writer appended.
        std::vector<uint8> Copy(Raw, Raw + Size);
        Writer.SerializeCompressed(Copy.data(), int64(Size), ECompressionFlags::Zlib);
        return std::vector<uint8>(Stored.GetData(), Stored.GetData() + Stored.Num());
    }

    void PatchBulkDataOffset(const FTestPackage& P, const FBodyLayout& Layout, std::vector<uint8>& Bytes, int64 Offset)
    {
        FByteSink S;
        S.bSwapped = P.bSwapped;
        // The bytes are moved into the sink and back, so patching does not copy the body; the fill
        // rule is the same as in WriteBody.
        S.Bytes = std::move(Bytes);
        const bool bFill = !P.bKeepBulkDataOffset && (!P.BulkData.empty() || P.bCompressed);
        S.Patch64(Layout.BulkDataOffsetAt, bFill ? Offset : P.BulkDataOffset);
        Bytes = std::move(S.Bytes);
    }

    void AppendTail(const FTestPackage& P, std::vector<uint8>& File)
    {
        // Bulk data goes straight after the body or the stored chunks, followed by the closing tag
        // in the package's byte order.
        File.insert(File.end(), P.BulkData.begin(), P.BulkData.end());
        FByteSink S;
        S.bSwapped = P.bSwapped;
        S.U32(P.ClosingTag);
        File.insert(File.end(), S.Bytes.begin(), S.Bytes.end());
    }

    // Raw chunk ranges: the header and the export data, the header and each export's data
    // wholly inside one chunk (a reader serves one chunk at a time), up to ChunkSize raw
    // bytes per chunk unless the header or one export's data is larger.
    std::vector<FChunk> ChunkRanges(const FTestPackage& P, const FBodyLayout& Layout, int32 BodySize)
    {
        // A chunk size below 1 is raised to 1.
        const int32 ChunkSize = std::max(P.CompressionChunkSize, 1);
        std::vector<FChunk> Chunks;
        int32 Start = 0;
        for (size_t Index = 0; Index < P.Exports.size(); ++Index)
        {
            // Example: header ends at 100, two exports of 50 bytes, ChunkSize 120. For the first,
            // End is 150 and Next 200, and 200 - 0 > 120 closes [0, 150); the second is last and
            // closes [150, 200). With no exports the loop is skipped and one chunk covers the
            // whole body.
            const int32 End = Layout.DataOffsets[Index] + int32(P.Exports[Index].Data.size());
            const int32 Next = Index + 1 < P.Exports.size() ? Layout.DataOffsets[Index + 1] + int32(P.Exports[Index + 1].Data.size()) : End;
            if (Index + 1 == P.Exports.size() || Next - Start > ChunkSize)
            {
                // Empty ranges are skipped, as for an export with no data right after a chunk
                // closed.
                if (End > Start) Chunks.push_back(FChunk{Start, End - Start, 0, 0});
                Start = End;
            }
        }
        // Covers any body bytes after the last export's data.
        if (BodySize > Start) Chunks.push_back(FChunk{Start, BodySize - Start, 0, 0});
        return Chunks;
    }

    std::vector<uint8> WriteCompressed(const FTestPackage& P)
    {
        FBodyLayout Layout;
        size_t SummarySize = 0;
        // The chunk count changes the summary's size and so every position after it: settle
        // the ranges first.
        std::vector<FChunk> Chunks(1);
        std::vector<uint8> Body;
        // Starts from one chunk and rewrites the body until ChunkRanges yields as many chunks as
        // the table holds; after 8 rounds the last ranges are used anyway.
        for (int32 Round = 0; Round < 8; ++Round)
        {
            Body = WriteBody(P, &Chunks, Layout, SummarySize);
            std::vector<FChunk> Ranges = ChunkRanges(P, Layout, int32(Body.size()));
            const bool bSameCount = Ranges.size() == Chunks.size();
            Chunks = std::move(Ranges);
            if (bSameCount) break;
        }
        const size_t Count = Chunks.size();
        // The stored sizes are part of the first chunk's raw bytes: repeat until they settle.
        for (int32 Round = 0; Round < 32; ++Round)
        {
            Body = WriteBody(P, &Chunks, Layout, SummarySize);
            std::vector<FChunk> Next = ChunkRanges(P, Layout, int32(Body.size()));
            // A different count would shift the summary again, so the write gives up with an empty
            // result.
            if (Next.size() != Count) return {};
            std::vector<uint8> File(Body.begin(), Body.begin() + std::ptrdiff_t(SummarySize));
            // Bulk data follows the stored chunks, so its file offset is the summary size plus
            // every stored size of the current table.
            int64 BulkAt = int64(SummarySize);
            for (const FChunk& C : Chunks) BulkAt += C.StoredSize;
            // The offset is patched into Body before compressing because the summary is also the
            // start of the first raw chunk; the patched summary is then copied into File's
            // uncompressed head.
            PatchBulkDataOffset(P, Layout, Body, BulkAt);
            std::copy(Body.begin(), Body.begin() + std::ptrdiff_t(SummarySize), File.begin());
            for (size_t Index = 0; Index < Count; ++Index)
            {
                FChunk& C = Next[Index];
                std::vector<uint8> Stored = CompressBlock(Body.data() + C.RawOffset, C.RawSize);
                // Sizes that keep changing each other settle once they may only grow: a
                // block is followed by zeros the reader never looks at.
                if (Round >= 8 && Stored.size() < size_t(Chunks[Index].StoredSize)) Stored.resize(size_t(Chunks[Index].StoredSize), 0);
                // Stored offsets begin after the uncompressed summary at the file's head.
                C.StoredOffset = int32(File.size());
                C.StoredSize = int32(Stored.size());
                File.insert(File.end(), Stored.begin(), Stored.end());
            }
            // Settled when every range, stored offset and stored size equals the table the body
            // was written with, so the file's table describes its own chunks.
            const bool bSettled = std::equal(Next.begin(), Next.end(), Chunks.begin(), [](const FChunk& A, const FChunk& B) {
                return A.RawOffset == B.RawOffset && A.RawSize == B.RawSize && A.StoredOffset == B.StoredOffset && A.StoredSize == B.StoredSize;
            });
            if (bSettled)
            {
                AppendTail(P, File);
                return File;
            }
            Chunks = Next;
        }
        // Not settled after 32 rounds: an empty vector.
        return {};
    }
}

FTestPackageLayout LayoutTestPackage(const FTestPackage& Package)
{
    // Repeats WriteCompressed's chunk-count settling so the offsets match a compressed write; an
    // uncompressed package needs one round. For a compressed package BulkDataOffset is the body's
    // end, not a file offset.
    FBodyLayout Layout;
    size_t SummarySize = 0;
    std::vector<FChunk> Chunks(1);
    for (int32 Round = 0; Round < 8; ++Round)
    {
        const std::vector<uint8> Body = WriteBody(Package, Package.bCompressed ? &Chunks : nullptr, Layout, SummarySize);
        if (!Package.bCompressed) break;
        std::vector<FChunk> Ranges = ChunkRanges(Package, Layout, int32(Body.size()));
        const bool bSameCount = Ranges.size() == Chunks.size();
        Chunks = std::move(Ranges);
        if (bSameCount) break;
    }
    return Layout;
}

std::vector<uint8> WriteTestPackage(const FTestPackage& P)
{
    if (P.bCompressed)
    {
        // WriteCompressed returns an empty vector when the chunk table cannot be settled.
        return WriteCompressed(P);
    }
    FBodyLayout Layout;
    size_t SummarySize = 0;
    std::vector<uint8> Bytes = WriteBody(P, nullptr, Layout, SummarySize);
    // Without chunks a filled bulk data offset is the body's end, which is where AppendTail places
    // the bulk data.
    PatchBulkDataOffset(P, Layout, Bytes, Layout.BulkDataOffset);
    AppendTail(P, Bytes);
    return Bytes;
}
