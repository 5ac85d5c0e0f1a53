/*
 * Reads and writes a name-table entry as a length-prefixed string. A negative length means wide
 * TCHAR characters and a positive one means single-byte characters. The count includes a final
 * character that is always overwritten with a zero.
 */
#include "Serialization/ArchiveNameEntry.h"

#include "Logging/LogMacros.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogNameSerialization, Log, VeryVerbose)

FArchive& operator<<(FArchive& Ar, FNameTableEntry& Entry)
{
    if (!Ar.IsLoading())
    {
        FString Text = Entry.GetPlainString();
        SerializeStringOnArchive(Ar, Text);
        return Ar;
    }

    int32 Length = 0;
    Ar << Length;
    const bool bWide = Length < 0;
    // The most negative length has no magnitude; treat it as too long.
    const int64 Count = bWide ? -int64(Length) : int64(Length);
    const int64 Remaining = Ar.GetRemainingBytes();
    const int64 NeededBytes = Count * (bWide ? int64(sizeof(TCHAR)) : 1);
    // The entry is reset to an empty single-byte name first, so every early return leaves a valid
    // empty name.
    Entry.IndexAndKind = 0;
    Entry.GetAnsiNameMutable()[0] = 0;
    if (Ar.HasError())
    {
        return Ar;
    }
    // A negative Remaining means the archive cannot tell its size, so only NAME_SIZE limits the
    // length. For example, length -5 needs 5 * sizeof(TCHAR) bytes.
    if (Count > NAME_SIZE || (Remaining >= 0 && NeededBytes > Remaining))
    {
        VT_LOG(LogNameSerialization, Warning, TEXT("%s: bad name length %d"), *Ar.GetDebugName(), Length);
        Ar.SetError();
        return Ar;
    }
    if (Count == 0)
    {
        return Ar;
    }
    if (bWide)
    {
        Entry.IndexAndKind = 1;
        TCHAR* Chars = Entry.GetWideNameMutable();
        Ar.Serialize(Chars, NeededBytes);
        if (Ar.IsByteSwapping())
        {
            for (int64 Index = 0; Index < Count; ++Index)
            {
                Chars[Index] = TCHAR(__builtin_bswap16(uint16(Chars[Index])));
            }
        }
        Chars[Count - 1] = 0;
    }
    else
    {
        ANSICHAR* Chars = Entry.GetAnsiNameMutable();
        Ar.Serialize(Chars, NeededBytes);
        Chars[Count - 1] = 0;
    }
    return Ar;
}
