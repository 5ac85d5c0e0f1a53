/*
 * Holds a typed array payload that is saved with an object and loaded either at once or later from
 * its package file. Serialize writes or reads a record of flags, element count, stored size and
 * offset. On load it validates the record and turns the offset into a file position through the
 * linker access installed with SetBulkDataLinkerAccess. It then either reads the payload now
 * through SerializePayload, or remembers the file and linker so that Lock, EnsureLoaded or GetCopy
 * can call LoadPayload later. Buffer and OwnsBuffer are shared by all these paths and released
 * through FreeBuffer. FBulkDataFormatMap keeps one byte payload per format name and saves a chosen
 * subset.
 */
#include "UObject/BulkData.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "Serialization/Archive.h"
#include "Serialization/MemoryArchive.h"
#include "HAL/FileManager.h"
#include "HAL/Memory.h"
#include "HAL/ThreadingBase.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/Compression.h"
#include "Misc/FatalError.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogBulkData, Log, VeryVerbose);

namespace
{
    // One process-wide hook used by every bulk data object. While it is null, no owner has a
    // linker, so loads read the payload inline at once and lazy reloads can rely only on Filename.
    IBulkDataLinkerAccess* GLinkerAccess = nullptr;

    // Yields null when there is no owner or no hook is installed, so callers treat both cases as
    // having no loader.
    UObject* OwnerLinker(UObject* Owner)
    {
        return (Owner != nullptr && GLinkerAccess != nullptr) ? GLinkerAccess->GetOwnerLinker(Owner) : nullptr;
    }

    bool DescribeLinker(UObject* Linker, FBulkDataLinkerView& View)
    {
        return Linker != nullptr && GLinkerAccess != nullptr && GLinkerAccess->DescribeLinker(Linker, View);
    }
}

// Returns the hook that was installed before, so a caller can restore it after a temporary swap.
IBulkDataLinkerAccess* SetBulkDataLinkerAccess(IBulkDataLinkerAccess* Access)
{
    IBulkDataLinkerAccess* Previous = GLinkerAccess;
    GLinkerAccess = Access;
    return Previous;
}

FBulkData::FBulkData() = default;

FBulkData::FBulkData(const FBulkData& Other)
{
    // Element sizes are virtual, so the copy is sized through the other object.
    ElementTotal = Other.ElementTotal;
    const int64 Size = Other.GetDataSize();
    // A payload that is loaded is duplicated byte for byte, and the new copy owns its own
    // allocation.
    if (Size > 0 && Other.Buffer != nullptr)
    {
        Buffer = FMemory::Malloc(SIZE_T(Size));
        FMemory::Memcpy(Buffer, Other.Buffer, SIZE_T(Size));
    }
    else if (Size > 0)
    {
        // The other's payload is still on disk: this copy has nothing to reload it from.
        ElementTotal = 0;
    }
}

FBulkData& FBulkData::operator=(const FBulkData& Other)
{
    // Without this check, RemoveData below would free the very buffer that is about to be copied.
    if (this == &Other)
    {
        return *this;
    }
    RemoveData();
    const int64 Size = Other.GetDataSize();
    if (Size <= 0 || Other.Buffer == nullptr)
    {
        return *this;
    }
    ElementTotal = Other.ElementTotal;
    // If the two objects use different element sizes, the count is recomputed. For example, 10
    // bytes copied into 4-byte elements keeps 2 elements, and the trailing 2 bytes are dropped.
    if (GetDataSize() != Size)
    {
        // Element sizes differ: keep whole elements of this kind only.
        ElementTotal = int32(Size / ElementBytes());
    }
    ReallocateBuffer();
    // The lock mode is set only for the length of the copy, so the object ends up unlocked, as a
    // fresh object would be.
    LockMode = BulkLockMode_ReadWrite;
    FMemory::Memcpy(Buffer, Other.Buffer, SIZE_T(GetDataSize()));
    LockMode = BulkLockMode_Unlocked;
    return *this;
}

FBulkData::~FBulkData()
{
    FreeBuffer();
}

void* FBulkData::GetResourceMemory(UObject*, int32)
{
    return nullptr;
}

bool FBulkData::RequiresPerElementSerialization(FArchive&)
{
    return false;
}

void FBulkData::ReallocateBuffer()
{
    const int64 Size = GetDataSize();
    // When the buffer was supplied from outside, the pointer is dropped so that Realloc starts a
    // new allocation. The old contents are therefore not carried over into it.
    if (!OwnsBuffer)
    {
        // Memory the owner supplied is never resized or freed here.
        Buffer = nullptr;
        OwnsBuffer = true;
    }
    Buffer = FMemory::Realloc(Buffer, SIZE_T(Size > 0 ? Size : 0));
}

void FBulkData::FreeBuffer()
{
    if (OwnsBuffer && Buffer != nullptr)
    {
        FMemory::Free(Buffer);
    }
    Buffer = nullptr;
    // After this call the object is unloaded and owns its (empty) buffer, whichever state it was
    // in before.
    OwnsBuffer = true;
}

void* FBulkData::Lock(uint32 LockFlags)
{
    uint32 Mode = BulkLockMode_Unlocked;
    // ReadWrite is tested first, so flags that carry both bits lock for writing.
    if (LockFlags & BulkLock_ReadWrite)
    {
        Mode = BulkLockMode_ReadWrite;
    }
    else if (LockFlags & BulkLock_ReadOnly)
    {
        Mode = BulkLockMode_ReadOnly;
    }
    else
    {
        LowLevelFatalError(__FILE__, __LINE__, TEXT("Unknown lock flag %i"), int32(LockFlags));
        return nullptr;
    }
    // A payload that is still on disk is read here, so a lock can fail and return null when the
    // file or loader cannot supply it.
    if (!EnsureLoaded())
    {
        return nullptr;
    }
    LockMode = Mode;
    return Buffer;
}

const void* FBulkData::LockReadOnly()
{
    return Lock(BulkLock_ReadOnly);
}

void FBulkData::Unlock()
{
    LockMode = BulkLockMode_Unlocked;
    // With FreeAfterUse set, each unlock drops the payload, and the next Lock reads it again.
    if (Flags & BulkFlag_FreeAfterUse)
    {
        FreeBuffer();
    }
}

bool FBulkData::EnsureLoaded()
{
    if (Buffer != nullptr)
    {
        return true;
    }
    const int64 Size = GetDataSize();
    // Even a zero-size payload gets an allocation, so a non-null Buffer always means the payload
    // counts as loaded.
    Buffer = FMemory::Malloc(SIZE_T(Size > 0 ? Size : 0));
    OwnsBuffer = true;
    if (Size > 0 && !LoadPayload(Buffer))
    {
        // Unread bytes are never handed out: back to unloaded so a later call retries.
        FreeBuffer();
        return false;
    }
    return true;
}

bool FBulkData::GetCopy(void** Dest, bool bDiscardInternalCopy)
{
    VT_CHECK(Dest != nullptr);
    const int64 Size = GetDataSize();
    // The internal copy may be given up only if it can be read again, either from a file or
    // linker, or because it was marked to be freed after use anyway.
    const bool bMayDiscard = bDiscardInternalCopy && (IsReloadable() || (Flags & BulkFlag_FreeAfterUse));
    if (*Dest == nullptr)
    {
        if (Buffer != nullptr)
        {
            // Ownership of the buffer passes to the caller without a copy. The object is left
            // unloaded, and a later lock reloads the payload.
            if (bMayDiscard && OwnsBuffer)
            {
                *Dest = Buffer;
                Buffer = nullptr;
            }
            else
            {
                *Dest = FMemory::Malloc(SIZE_T(Size > 0 ? Size : 0));
                FMemory::Memcpy(*Dest, Buffer, SIZE_T(Size > 0 ? Size : 0));
            }
            return true;
        }
        // The payload is read straight into the caller's new memory, and the object itself stays
        // unloaded.
        void* Copy = FMemory::Malloc(SIZE_T(Size > 0 ? Size : 0));
        if (Size > 0 && !LoadPayload(Copy))
        {
            FMemory::Free(Copy);
            return false;
        }
        *Dest = Copy;
        return true;
    }
    // A non-null *Dest must already hold GetDataSize bytes; it is filled in place.
    if (Buffer != nullptr)
    {
        FMemory::Memcpy(*Dest, Buffer, SIZE_T(Size > 0 ? Size : 0));
        if (bMayDiscard)
        {
            FreeBuffer();
        }
        return true;
    }
    return Size <= 0 || LoadPayload(*Dest);
}

bool FBulkData::IsReloadable() const
{
    // A non-empty Filename or a live linker is what LoadPayload can read from.
    return !Filename.IsEmpty() || Linker.IsValid(true);
}

void FBulkData::ResizeElements(int32 ElementCount)
{
    // A negative count is clamped to zero. The existing contents are kept up to the new size by
    // Realloc.
    ElementTotal = ElementCount < 0 ? 0 : ElementCount;
    ReallocateBuffer();
}

void FBulkData::RemoveData()
{
    ElementTotal = 0;
    FreeBuffer();
}

void FBulkData::StoreCompressed(int32 CompressionMethod)
{
    // Asking for the form that is already stored does nothing, and the payload is not loaded.
    if (uint32(CompressionMethod) == GetCompressionFlags())
    {
        return;
    }
    if (!EnsureLoaded())
    {
        // The payload must be in memory before its stored form changes.
        return;
    }
    // Only the flags change here; the bytes in memory stay uncompressed until SerializePayload
    // writes them. Any non-zero method clears ForceInline, but only Zlib sets the Compressed bit.
    if (CompressionMethod != 0)
    {
        if (CompressionMethod & ECompressionFlags::Zlib)
        {
            Flags |= BulkFlag_Compressed;
        }
        Flags &= ~BulkFlag_ForceInline;
    }
    else
    {
        Flags &= ~BulkFlag_Compressed;
    }
}

bool FBulkData::ValidateLoadedRecord(FArchive& Ar)
{
    // The checks run in order and only the first problem found is reported. For example, a
    // compressed record with 10 stored bytes passes the size check for up to 10320 element bytes.
    const TCHAR* Problem = nullptr;
    const int64 Size = GetDataSize();
    const int64 Total = Ar.GetTotalSize();
    const bool bInline = !(Flags & BulkFlag_PayloadAtEnd);
    const bool bHasPayload = !(Flags & BulkFlag_NoPayload) && Size > 0;
    if (ElementTotal < 0)
    {
        Problem = TEXT("negative element count");
    }
    else if (Size > int64(0x7FFFFFFF))
    {
        Problem = TEXT("payload larger than 2 GB");
    }
    else if (SizeOnDisk < 0 && (bInline || bHasPayload))
    {
        Problem = TEXT("negative stored size");
    }
    else if (bHasPayload && !(Flags & BulkFlag_Compressed) && SizeOnDisk != Size)
    {
        Problem = TEXT("stored size differs from the element bytes");
    }
    else if (bHasPayload && (Flags & BulkFlag_Compressed) && Size > int64(SizeOnDisk) * 1032)
    {
        // The buffer takes the element bytes before anything is read; deflate expands a
        // stored byte to at most 1032.
        Problem = TEXT("element bytes beyond what the stored bytes expand to");
    }
    else if (bInline)
    {
        const int64 Remaining = Ar.GetRemainingBytes();
        // A negative remaining size means the archive cannot tell, and in that case the check is
        // skipped.
        if (Remaining >= 0 && SizeOnDisk > Remaining)
        {
            Problem = TEXT("inline payload runs past the end");
        }
    }
    else if (bHasPayload && (OffsetInFile < 0 || (Total >= 0 && OffsetInFile > Total - SizeOnDisk)))
    {
        // The end-of-file area of the reading archive is checked when the archive reads it.
        Problem = TEXT("payload offset outside the file");
    }
    if (Problem == nullptr)
    {
        return true;
    }
    VT_LOG(LogBulkData, Warning, TEXT("%s: damaged bulk data record (%s): elements %d, stored size %d, offset %lld"),
        *Ar.GetDebugName(), Problem, ElementTotal, SizeOnDisk, (long long)OffsetInFile);
    // The record is reset to empty with no stored location, so no later lock tries to read from
    // the damaged offset.
    Ar.SetError();
    ElementTotal = 0;
    SizeOnDisk = -1;
    OffsetInFile = -1;
    return false;
}

void FBulkData::Serialize(FArchive& Ar, UObject* Owner, int32 Index)
{
    // Archives that do not persist data, reference collectors and archives that skip bulk data
    // neither write nor read a record.
    if (!Ar.IsPersistent() || Ar.IsObjectReferenceCollector() || Ar.ShouldSkipBulkData())
    {
        return;
    }

    const int64 RecordStart = Ar.GetPosition();
    if (Ar.IsSaving())
    {
        if (Owner != nullptr)
        {
            UPackage* Package = Owner->GetOutermost();
            // Packages flagged as stored compressed get their payload compressed with the cooking
            // target's method, or with Zlib when there is no target.
            if (Package != nullptr && Package->HasAnyPackageFlags(PackageFlag_StoredCompressed))
            {
                const ICookingTarget* Target = Ar.GetCookingTarget();
                StoreCompressed(Target != nullptr ? int32(Target->GetBaseCompressionMethod()) : int32(ECompressionFlags::Zlib));
            }
        }
        Flags &= ~BulkFlag_PerElement;
        // The payload is written from Buffer, so one that is still on disk must be read in first.
        if (!EnsureLoaded())
        {
            VT_LOG(LogBulkData, Warning, TEXT("%s: bulk data payload could not be read for saving"), *Ar.GetDebugName());
            Ar.SetError();
            return;
        }
    }

    Ar << Flags << ElementTotal;

    if (Ar.IsLoading())
    {
        // Any previous payload and reload source is dropped before the new record replaces them.
        FreeBuffer();
        Filename.Empty();
        Linker = nullptr;
        Ar << SizeOnDisk << OffsetInFile;
        if (Ar.HasError() || !ValidateLoadedRecord(Ar))
        {
            ElementTotal = 0;
            return;
        }

        UObject* OwnerLoader = OwnerLinker(Owner);
        FBulkDataLinkerView View;
        const bool bHasLoader = DescribeLinker(OwnerLoader, View);
        if (bHasLoader)
        {
            // The area's start comes from the file as well: the sum must stay a position.
            int64 Absolute = 0;
            // The stored offset is relative to the loader's bulk data area. For example, offset 40
            // with the area at 1000 gives 1040.
            if (__builtin_add_overflow(OffsetInFile, View.BulkDataOffset, &Absolute) || Absolute < 0)
            {
                VT_LOG(LogBulkData, Warning, TEXT("%s: damaged bulk data record (offset %lld outside the file with the area at %lld)"),
                    *Ar.GetDebugName(), (long long)OffsetInFile, (long long)View.BulkDataOffset);
                Ar.SetError();
                ElementTotal = 0;
                SizeOnDisk = -1;
                OffsetInFile = -1;
                return;
            }
            OffsetInFile = Absolute;
        }

        const bool bInline = !(Flags & BulkFlag_PayloadAtEnd);
        // In a package stored compressed the archive's positions lie in the uncompressed data,
        // while a payload left on disk is read from the file itself: an inline payload is read
        // now through the archive, and an end-of-file payload, whose offset is a file offset,
        // is always read from the file.
        const bool bCompressedPackage = bHasLoader && View.bPackageStoredCompressed;
        // Without a compressed package, the payload stays on disk only when the archive allows
        // lazy loading. In a compressed package, only an end-of-file payload stays on disk, and
        // the archive then disallows lazy loading, so it is read right away below.
        const bool bLeaveOnDisk = bHasLoader && (bCompressedPackage ? !bInline : Ar.IsAllowingLazyLoading());
        if (bLeaveOnDisk)
        {
            Linker = OwnerLoader;
            Filename = View.Filename;
            if (bInline)
            {
                // The inline bytes are skipped so the archive continues right after the record.
                Ar.Seek(Ar.GetPosition() + SizeOnDisk);
            }
            if (!Ar.IsAllowingLazyLoading())
            {
                // This covers the non-lazy case of a compressed package: the payload is read from
                // the file now, into memory the owner may supply.
                void* Memory = GetResourceMemory(Owner, Index);
                if (Memory != nullptr)
                {
                    Buffer = Memory;
                    OwnsBuffer = false;
                }
                else
                {
                    ReallocateBuffer();
                }
                if (GetDataSize() > 0 && !LoadPayload(Buffer))
                {
                    // Back to unloaded: a later lock tries the file again.
                    FreeBuffer();
                }
            }
            return;
        }

        // Without a loader the payload is read at once, as without lazy loading.
        void* Memory = GetResourceMemory(Owner, Index);
        if (Memory != nullptr)
        {
            Buffer = Memory;
            OwnsBuffer = false;
        }
        else
        {
            ReallocateBuffer();
        }
        if (bInline)
        {
            SerializePayload(Ar, Buffer);
        }
        else
        {
            const int64 Resume = Ar.GetPosition();
            // An end-of-file payload is read at its offset, and the archive then returns to the
            // end of the record.
            Ar.Seek(OffsetInFile);
            SerializePayload(Ar, Buffer);
            Ar.Seek(Resume);
        }
        if (Ar.HasError())
        {
            VT_LOG(LogBulkData, Warning, TEXT("%s: bulk data payload of %d elements could not be read"),
                *Ar.GetDebugName(), ElementTotal);
            FreeBuffer();
            ElementTotal = 0;
        }
        return;
    }

    if (Ar.IsSaving())
    {
        const int64 SizePosition = Ar.GetPosition();
        // Placeholders hold the size and offset fields open, since both are known only after the
        // payload has been written.
        SizeOnDisk = -1;
        Ar << SizeOnDisk;
        const int64 OffsetPosition = Ar.GetPosition();
        OffsetInFile = -1;
        Ar << OffsetInFile;

        // No package saver exists, so every payload is written inline.
        Flags &= ~BulkFlag_PayloadAtEnd;
        const int64 PayloadStart = Ar.GetPosition();
        SerializePayload(Ar, Buffer);
        SizeOnDisk = int32(Ar.GetPosition() - PayloadStart);
        OffsetInFile = PayloadStart;

        const int64 RecordEnd = Ar.GetPosition();
        // Flags were first written before PayloadAtEnd was cleared, so flags, size and offset are
        // rewritten at their positions, and the archive then returns to the end of the record.
        Ar.Seek(RecordStart);
        Ar << Flags;
        Ar.Seek(SizePosition);
        Ar << SizeOnDisk;
        Ar.Seek(OffsetPosition);
        Ar << OffsetInFile;
        Ar.Seek(RecordEnd);
    }
}

void FBulkData::SerializePayload(FArchive& Ar, void* Data)
{
    const int64 Size = GetDataSize();
    if ((Flags & BulkFlag_NoPayload) || Size <= 0)
    {
        return;
    }
    const bool bCompressed = (Flags & BulkFlag_Compressed) != 0;
    // Bytes are moved as one block when loading, or when saving elements of at most one byte.
    // Saving wider elements goes through TransferElement, so each element passes through the
    // archive's << operator.
    if (!RequiresPerElementSerialization(Ar) && !(Flags & BulkFlag_PerElement) && (!Ar.IsSaving() || ElementBytes() <= 1))
    {
        if (bCompressed)
        {
            Ar.SerializeCompressed(Data, Size, ECompressionFlags::Zlib);
        }
        else
        {
            Ar.Serialize(Data, Size);
        }
        return;
    }

    if (bCompressed)
    {
        // Compressed per-element data is inflated into a temporary block and read through a memory
        // archive that uses the same byte order. When saving, the elements are collected first and
        // compressed together.
        TArray<uint8> Temp;
        if (Ar.IsLoading())
        {
            // The size fits in int32 because ValidateLoadedRecord rejects payloads over 0x7FFFFFFF
            // bytes.
            Temp.AddZeroed(int32(Size));
            Ar.SerializeCompressed(Temp.GetData(), Size, ECompressionFlags::Zlib);
            FMemoryReader Reader(Temp, true);
            Reader.SetByteSwapping(Ar.IsByteSwapping());
            for (int32 ElementIndex = 0; ElementIndex < ElementTotal; ++ElementIndex)
            {
                TransferElement(Reader, Data, ElementIndex);
            }
        }
        else if (Ar.IsSaving())
        {
            FMemoryWriter Writer(Temp, true);
            Writer.SetByteSwapping(Ar.IsByteSwapping());
            for (int32 ElementIndex = 0; ElementIndex < ElementTotal; ++ElementIndex)
            {
                TransferElement(Writer, Data, ElementIndex);
            }
            Ar.SerializeCompressed(Temp.GetData(), Temp.Num(), ECompressionFlags::Zlib);
        }
        return;
    }

    // When loading, the loop stops at the first archive error rather than reading further
    // elements.
    for (int32 ElementIndex = 0; ElementIndex < ElementTotal && !(Ar.IsLoading() && Ar.HasError()); ++ElementIndex)
    {
        TransferElement(Ar, Data, ElementIndex);
    }
}

bool FBulkData::LoadPayload(void* Dest)
{
    // The loader's own reader is used only on the game or loading thread, and only when the
    // package is not stored compressed, since compressed packages have no file offsets on that
    // reader.
    if (OnGameThread() || OnLoadingThread())
    {
        FBulkDataLinkerView View;
        UObject* LiveLinker = Linker.Get(true);
        if (DescribeLinker(LiveLinker, View) && View.Reader != nullptr && !View.bPackageStoredCompressed)
        {
            FArchive& Reader = *View.Reader;
            // The loader's position is restored afterward, so its own reading continues where it
            // was.
            const int64 Resume = Reader.GetPosition();
            Reader.Seek(OffsetInFile);
            SerializePayload(Reader, Dest);
            const bool bFailed = Reader.HasError();
            Reader.Seek(Resume);
            if (!bFailed)
            {
                return true;
            }
            VT_LOG(LogBulkData, Warning, TEXT("Bulk data payload at %lld could not be read through the loader of %s"),
                (long long)OffsetInFile, *View.Filename);
            return false;
        }
    }

    if (Filename.IsEmpty())
    {
        VT_LOG(LogBulkData, Warning, TEXT("Bulk data payload of %d elements cannot be read: no package file and no loader"),
            ElementTotal);
        return false;
    }
    FArchive* Reader = IFileManager::Get().OpenReader(*Filename, EFileReadFlags::None);
    if (Reader == nullptr)
    {
        VT_LOG(LogBulkData, Warning, TEXT("Bulk data payload cannot be read: package file %s cannot be opened"), *Filename);
        return false;
    }
    const int64 Total = Reader->GetTotalSize();
    // An offset outside the opened file is treated as a failed read, and nothing is read from it.
    bool bFailed = OffsetInFile < 0 || (Total >= 0 && OffsetInFile > Total);
    if (!bFailed)
    {
        Reader->Seek(OffsetInFile);
        SerializePayload(*Reader, Dest);
        bFailed = Reader->HasError();
    }
    delete Reader;
    if (bFailed)
    {
        VT_LOG(LogBulkData, Warning, TEXT("Bulk data payload at %lld of package file %s is damaged or missing"),
            (long long)OffsetInFile, *Filename);
        return false;
    }
    return true;
}

void FBulkDataBytes::TransferElement(FArchive& Ar, void* Data, int32 ElementIndex)
{
    Ar << static_cast<uint8*>(Data)[ElementIndex];
}

void FBulkDataWords::TransferElement(FArchive& Ar, void* Data, int32 ElementIndex)
{
    Ar << static_cast<uint16*>(Data)[ElementIndex];
}

void FBulkDataDwords::TransferElement(FArchive& Ar, void* Data, int32 ElementIndex)
{
    Ar << static_cast<uint32*>(Data)[ElementIndex];
}

// The map owns every entry it created in GetFormat and deletes them here.
FBulkDataFormatMap::~FBulkDataFormatMap()
{
    for (auto& Pair : Formats)
    {
        delete Pair.Value;
    }
}

// An entry is created on first request, so a lookup never returns null.
FBulkDataBytes* FBulkDataFormatMap::GetFormat(FName Format)
{
    if (FBulkDataBytes** Found = Formats.Find(Format))
    {
        return *Found;
    }
    FBulkDataBytes* Entry = new FBulkDataBytes();
    Formats.Add(Format, Entry);
    return Entry;
}

void FBulkDataFormatMap::Serialize(FArchive& Ar, UObject* Owner, const TArray<FName>& FormatsToSave)
{
    if (Ar.IsLoading())
    {
        int32 Count = 0;
        Ar << Count;
        // A negative count marks the map as damaged and sets an error on the archive.
        if (Count < 0)
        {
            VT_LOG(LogBulkData, Warning, TEXT("%s: damaged bulk data format map (count %d)"), *Ar.GetDebugName(), Count);
            Ar.SetError();
            return;
        }
        for (int32 Entry = 0; Entry < Count && !Ar.HasError(); ++Entry)
        {
            FName Format;
            Ar << Format;
            if (Ar.HasError())
            {
                return;
            }
            // A name that appears twice reuses the same entry, so the later record replaces the
            // earlier one.
            GetFormat(Format)->Serialize(Ar, Owner, -1);
        }
        return;
    }

    TArray<TPair<FName, FBulkDataBytes*>> ToSave;
    for (auto& Pair : Formats)
    {
        // Only formats that are both requested and not empty are saved. The count written below
        // comes from this filtered list, so it matches the entries that follow.
        if (FormatsToSave.Contains(Pair.Key) && Pair.Value->GetDataSize() > 0)
        {
            ToSave.Add(TPair<FName, FBulkDataBytes*>(Pair.Key, Pair.Value));
        }
    }
    int32 Count = ToSave.Num();
    Ar << Count;
    for (auto& Pair : ToSave)
    {
        Ar << Pair.Key;
        Pair.Value->Serialize(Ar, Owner, -1);
    }
}
