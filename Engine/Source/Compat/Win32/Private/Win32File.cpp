// Files over POSIX. Paths cross as UTF-8; a path that does not exist as written is looked
// up again one component at a time, matching names without regard to ASCII letter case.
//
// A folder's listing, read for such a lookup, is kept while the folder stays as it was
// (same device, inode, modification and change times) and is reused by later lookups in
// it. Only folders last modified at least a second before the listing are kept: entries
// made in the same tick of the file-time clock as the listing could otherwise leave the
// modification time unchanged.
//
// Every open file is a kernel object holding a descriptor. The open files of the process
// sit in one list, guarded by one mutex, so that share modes and the delete rule can be
// checked against the other handles of the same file (device and inode).

// The Linux stat header names its time fields through macros that would rewrite the
// fields of the C runtime's struct; they are undone before our header is read.
#include <sys/stat.h>
#undef st_atime
#undef st_mtime
#undef st_ctime

#include "FileStamp.h"
#include "KernelObject.h"
#include "Win32File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Win32Compat;

namespace
{
    // Seconds from the FILETIME epoch (1601) to the Unix epoch (1970).
    constexpr std::int64_t EpochDifferenceSeconds = 11644473600LL;
    // FILETIME counts 100-nanosecond ticks.
    constexpr std::int64_t FileTimeTicksPerSecond = 10000000LL;

    // EISDIR and EBADF are reported as access denied, and any errno not listed becomes
    // ERROR_GEN_FAILURE.
    DWORD ErrorFromErrno(int Error)
    {
        switch (Error)
        {
        case ENOENT:       return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:      return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EBADF:        return ERROR_ACCESS_DENIED;
        case EEXIST:       return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:    return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:       return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:       return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EINVAL:       return ERROR_INVALID_PARAMETER;
        case EROFS:        return ERROR_WRITE_PROTECT;
        case EXDEV:        return ERROR_NOT_SAME_DEVICE;
        default:           return ERROR_GEN_FAILURE;
        }
    }

    BOOL FailWith(DWORD Error)
    {
        SetLastError(Error);
        return FALSE;
    }

    BOOL FailFromErrno()
    {
        return FailWith(ErrorFromErrno(errno));
    }

    // Fails as a call on a path that is not there fails, without asking the kernel again.
    BOOL FailAsMissing()
    {
        errno = ENOENT;
        return FailFromErrno();
    }

    // UTF-16 to UTF-8 with '\' turned into '/'; an unpaired surrogate becomes U+FFFD.
    bool ToLinuxPath(LPCWSTR Path, std::string& Out)
    {
        // A null or empty path fails here; ResolveWide reports that as ERROR_PATH_NOT_FOUND.
        Out.clear();
        if (Path == nullptr || *Path == 0)
        {
            return false;
        }
        for (const WCHAR* Cursor = Path; *Cursor != 0; ++Cursor)
        {
            std::uint32_t CodePoint = *Cursor;
            if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF && Cursor[1] >= 0xDC00 && Cursor[1] <= 0xDFFF)
            {
                CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (Cursor[1] - 0xDC00);
                ++Cursor;
            }
            else if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)
            {
                CodePoint = 0xFFFD;
            }
            // The check runs after decoding, so only U+005C itself becomes '/'.
            if (CodePoint == '\\')
            {
                CodePoint = '/';
            }
            if (CodePoint < 0x80)
            {
                Out.push_back(static_cast<char>(CodePoint));
            }
            else if (CodePoint < 0x800)
            {
                Out.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
                Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
            }
            else if (CodePoint < 0x10000)
            {
                Out.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
                Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
                Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
            }
            else
            {
                Out.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
                Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
                Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
                Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
            }
        }
        return true;
    }

    // UTF-8 to UTF-16 into a fixed buffer of Capacity units, always terminated; an invalid
    // byte becomes U+FFFD. False when the name did not fit.
    bool ToWideName(const char* Name, WCHAR* Out, std::size_t Capacity)
    {
        std::size_t Used = 0;
        const unsigned char* Cursor = reinterpret_cast<const unsigned char*>(Name);
        bool bFits = true;
        while (*Cursor != 0)
        {
            std::uint32_t CodePoint = 0xFFFD;
            int Extra = 0;
            if (*Cursor < 0x80)
            {
                CodePoint = *Cursor;
            }
            else if ((*Cursor & 0xE0) == 0xC0)
            {
                CodePoint = *Cursor & 0x1F;
                Extra = 1;
            }
            else if ((*Cursor & 0xF0) == 0xE0)
            {
                CodePoint = *Cursor & 0x0F;
                Extra = 2;
            }
            else if ((*Cursor & 0xF8) == 0xF0)
            {
                CodePoint = *Cursor & 0x07;
                Extra = 3;
            }
            ++Cursor;
            for (int Index = 0; Index < Extra; ++Index)
            {
                if ((*Cursor & 0xC0) != 0x80)
                {
                    CodePoint = 0xFFFD;
                    break;
                }
                CodePoint = (CodePoint << 6) | (*Cursor & 0x3F);
                ++Cursor;
            }
            // A code point from 0x10000 up, such as U+1F600, needs a surrogate pair.
            const std::size_t Needed = CodePoint >= 0x10000 ? 2 : 1;
            if (Used + Needed >= Capacity)
            {
                bFits = false;
                break;
            }
            if (CodePoint >= 0x10000)
            {
                CodePoint -= 0x10000;
                Out[Used++] = static_cast<WCHAR>(0xD800 + (CodePoint >> 10));
                Out[Used++] = static_cast<WCHAR>(0xDC00 + (CodePoint & 0x3FF));
            }
            else
            {
                Out[Used++] = static_cast<WCHAR>(CodePoint);
            }
        }
        Out[Used] = 0;
        return bFits;
    }

    char FoldAscii(char C)
    {
        return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
    }

    // Only A to Z are folded. Other bytes, including every byte of a multibyte UTF-8 character,
    // must match exactly, so "É" and "é" differ.
    bool EqualsIgnoringCase(const char* A, const char* B)
    {
        for (; *A != 0 && *B != 0; ++A, ++B)
        {
            if (FoldAscii(*A) != FoldAscii(*B))
            {
                return false;
            }
        }
        return *A == *B;
    }

    // Windows wildcard match without regard to case: '*' any run, '?' one byte.
    bool MatchesWildcard(const char* Pattern, const char* Name)
    {
        // Remembers the last '*' and where the name stood at it. On a mismatch, the star absorbs
        // one more name byte and matching resumes after it. For example, "*.txt" against "a.b.txt"
        // retries at ".b.txt" and then succeeds at ".txt". Since '?' matches one byte, a multibyte
        // character needs several.
        const char* StarPattern = nullptr;
        const char* StarName = nullptr;
        while (*Name != 0)
        {
            if (*Pattern == '*')
            {
                StarPattern = ++Pattern;
                StarName = Name;
            }
            else if (*Pattern == '?' || (*Pattern != 0 && FoldAscii(*Pattern) == FoldAscii(*Name)))
            {
                ++Pattern;
                ++Name;
            }
            else if (StarPattern != nullptr)
            {
                Pattern = StarPattern;
                Name = ++StarName;
            }
            else
            {
                return false;
            }
        }
        while (*Pattern == '*')
        {
            ++Pattern;
        }
        return *Pattern == 0;
    }

    // Exists: uses lstat, so a dangling symbolic link counts as existing and a link is never
    // followed.
    bool Exists(const std::string& Path, struct stat* OutInfo = nullptr)
    {
        struct stat Info;
        return lstat(Path.c_str(), OutInfo != nullptr ? OutInfo : &Info) == 0;
    }

    // An empty directory means the current one, and "/" joined with "a" gives "/a" without a
    // doubled slash.
    std::string JoinPath(const std::string& Directory, const std::string& Name)
    {
        if (Directory.empty())
        {
            return Name;
        }
        return Directory.back() == '/' ? Directory + Name : Directory + "/" + Name;
    }

    // One folder's names, together with the folder's identity and times at the moment they were
    // read; DescribesListing decides whether the folder is still the same.
    struct FCachedListing
    {
        std::string Directory;
        dev_t Device = 0;
        ino_t Inode = 0;
        timespec Modified = {};
        timespec Changed = {};
        // In the order the folder delivered them.
        std::vector<std::string> Names;
    };

    // When all 64 slots are in use, GNextListingSlot picks the slot to overwrite in turn, whatever
    // was used last.
    constexpr std::size_t MaxCachedListings = 64;

    // The mutex guards GListings and GNextListingSlot; it is never held while the disk is read.
    std::mutex GListingsMutex;
    std::vector<FCachedListing> GListings;
    std::size_t GNextListingSlot = 0;

    // The directory is compared as a string, so one folder reached through two spellings is kept
    // twice.
    bool DescribesListing(const FCachedListing& Listing, const std::string& Directory, const struct stat& Info)
    {
        return Listing.Device == Info.st_dev && Listing.Inode == Info.st_ino && SameFileTime(Listing.Modified, Info.st_mtim)
            && SameFileTime(Listing.Changed, Info.st_ctim) && Listing.Directory == Directory;
    }

    // Appends every entry, "." and ".." included. An empty Directory means the current folder.
    bool ReadListing(const std::string& Directory, std::vector<std::string>& OutNames)
    {
        DIR* Handle = opendir(Directory.empty() ? "." : Directory.c_str());
        if (Handle == nullptr)
        {
            return false;
        }
        while (dirent* Entry = readdir(Handle))
        {
            OutNames.emplace_back(Entry->d_name);
        }
        closedir(Handle);
        return true;
    }

    // When several names differ only in case, the first in listing order wins.
    bool FindInNames(const std::vector<std::string>& Names, const std::string& Name, std::string& OutName)
    {
        for (const std::string& Candidate : Names)
        {
            if (EqualsIgnoringCase(Candidate.c_str(), Name.c_str()))
            {
                OutName = Candidate;
                return true;
            }
        }
        return false;
    }

    // For a path whose Prefixes (the path up to each of its Components) do not all exist:
    // whether the deepest folder among the prefixes with a kept listing, still as it was
    // (checked with a fresh lstat, returned in OutInfo), lacks the component that follows it
    // in every case. Then that folder is the path's deepest existing prefix, and the
    // component at OutIndex is the first that exists nowhere, found without walking up.
    bool FindKeptListingLacking(const std::vector<std::string>& Prefixes, const std::vector<std::string>& Components,
        std::size_t& OutIndex, struct stat& OutInfo)
    {
        // FindKeptListingLacking: needs at least two components, which the caller checks. The loop
        // walks from the last component toward the root and stops at the deepest prefix that has
        // any kept listing; its final decrement is undone by ++Index. Worked example: for
        // /a/b/c/d, with /a/b/c kept, Index ends at 3, /a/b/c is checked, and the component looked
        // for is "d".
        std::size_t Index = Components.size() - 1;
        {
            std::lock_guard<std::mutex> Lock(GListingsMutex);
            bool bKept = false;
            for (; Index >= 1 && !bKept; --Index)
            {
                for (const FCachedListing& Listing : GListings)
                {
                    if (Listing.Directory == Prefixes[Index - 1])
                    {
                        bKept = true;
                        break;
                    }
                }
            }
            if (!bKept)
            {
                return false;
            }
            ++Index;
        }
        // Checked with lstat outside the lock, so no disk call runs while the lock is held.
        if (!Exists(Prefixes[Index - 1], &OutInfo))
        {
            return false;
        }
        std::lock_guard<std::mutex> Lock(GListingsMutex);
        for (const FCachedListing& Listing : GListings)
        {
            if (DescribesListing(Listing, Prefixes[Index - 1], OutInfo))
            {
                std::string Stored;
                if (FindInNames(Listing.Names, Components[Index], Stored))
                {
                    // The component exists in some case, so nothing follows from it; the caller
                    // falls back to its own walk.
                    return false;
                }
                OutIndex = Index;
                return true;
            }
        }
        return false;
    }

    // The entry of Directory whose name equals Name without regard to case; false when none.
    // DirectoryInfo, when given, is a fresh lstat of Directory and lets a kept listing answer.
    bool FindNameIgnoringCase(const std::string& Directory, const std::string& Name, std::string& OutName,
        const struct stat* DirectoryInfo = nullptr)
    {
        // FindNameIgnoringCase: only a real folder last modified long enough ago may be served
        // from or stored in the kept listings. Without DirectoryInfo, the folder is always read
        // fresh and nothing is kept.
        const bool bMayKeep = DirectoryInfo != nullptr && S_ISDIR(DirectoryInfo->st_mode)
            && ModifiedLongEnoughAgo(DirectoryInfo->st_mtim);
        if (bMayKeep)
        {
            std::lock_guard<std::mutex> Lock(GListingsMutex);
            for (const FCachedListing& Listing : GListings)
            {
                if (DescribesListing(Listing, Directory, *DirectoryInfo))
                {
                    return FindInNames(Listing.Names, Name, OutName);
                }
            }
        }
        // The folder is read without the lock.
        std::vector<std::string> Names;
        if (!ReadListing(Directory, Names))
        {
            return false;
        }
        const bool bFound = FindInNames(Names, Name, OutName);
        if (bMayKeep)
        {
            FCachedListing Listing;
            Listing.Directory = Directory;
            Listing.Device = DirectoryInfo->st_dev;
            Listing.Inode = DirectoryInfo->st_ino;
            Listing.Modified = DirectoryInfo->st_mtim;
            Listing.Changed = DirectoryInfo->st_ctim;
            Listing.Names = std::move(Names);
            std::lock_guard<std::mutex> Lock(GListingsMutex);
            // A listing of the same folder read before it changed is replaced.
            for (FCachedListing& Kept : GListings)
            {
                if (Kept.Directory == Directory)
                {
                    Kept = std::move(Listing);
                    return bFound;
                }
            }
            // Until the table is full, new listings are appended; after that, slots are
            // overwritten in turn.
            if (GListings.size() < MaxCachedListings)
            {
                GListings.push_back(std::move(Listing));
            }
            else
            {
                GListings[GNextListingSlot] = std::move(Listing);
                GNextListingSlot = (GNextListingSlot + 1) % MaxCachedListings;
            }
        }
        return bFound;
    }

    // The path as written when it exists; otherwise each component is matched on disk
    // without regard to case, and the components from the first one that matches nothing
    // on are kept as written (so a new name keeps its case under an existing parent).
    //
    // A prefix that exists as written means every shorter prefix does too, so the longest
    // such prefix is found from the end (usually the parent folder, one lstat) and only the
    // components after it are matched; walking from the root would cost one lstat a level.
    // What resolving a path learned about the result, so that a caller need not stat again.
    struct FResolvedPath
    {
        // The result exists and Info is its lstat, which is its stat: it is no link.
        bool bKnownToExist = false;
        // A component is in no folder (in any case): a stat of the result fails with ENOENT.
        bool bKnownMissing = false;
        // Valid only when bKnownToExist is set.
        struct stat Info;
    };

    // ResolvePath: worked example: "/Data/Maps/level1.map", with "/data/maps/Level1.map" on disk.
    // The full lstat fails, and the prefixes /Data/Maps and /Data fail too, so FirstUnmatched is 0
    // and Result starts at "/". "Data" matches "data", then "Maps" matches "maps", then
    // "level1.map" matches "Level1.map", giving "/data/maps/Level1.map".
    std::string ResolvePath(const std::string& Path, FResolvedPath* OutResolved = nullptr)
    {
        if (Path.empty())
        {
            return Path;
        }
        struct stat PathInfo;
        if (Exists(Path, &PathInfo))
        {
            // A link is not reported as existing, since its lstat describes the link and not the
            // target a stat would see.
            if (OutResolved != nullptr && !S_ISLNK(PathInfo.st_mode))
            {
                OutResolved->bKnownToExist = true;
                OutResolved->Info = PathInfo;
            }
            return Path;
        }
        std::vector<std::string> Components;
        std::vector<std::string> Prefixes;
        {
            // Empty components from "//" or a trailing '/' are skipped. A relative path builds its
            // prefixes from "".
            std::string Joined = Path[0] == '/' ? "/" : "";
            std::size_t Start = 0;
            while (Start <= Path.size())
            {
                std::size_t End = Path.find('/', Start);
                if (End == std::string::npos)
                {
                    End = Path.size();
                }
                if (End > Start)
                {
                    Components.push_back(Path.substr(Start, End - Start));
                    Joined = JoinPath(Joined, Components.back());
                    Prefixes.push_back(Joined);
                }
                Start = End + 1;
            }
        }

        // Prefixes[Index] exists as written for every Index below FirstUnmatched.
        std::size_t FirstUnmatched = Components.size();
        struct stat PrefixInfo;
        bool bHavePrefixInfo = false;
        std::size_t KeptIndex = 0;
        // The shortcut needs at least two components, since it examines a prefix above the last
        // component.
        if (Components.size() >= 2 && FindKeptListingLacking(Prefixes, Components, KeptIndex, PrefixInfo))
        {
            FirstUnmatched = KeptIndex;
            bHavePrefixInfo = true;
        }
        while (!bHavePrefixInfo && FirstUnmatched > 0)
        {
            const std::string& Prefix = Prefixes[FirstUnmatched - 1];
            // The whole path already failed lstat above, so it is not checked again. Each other
            // failing prefix costs one lstat.
            bHavePrefixInfo = !(FirstUnmatched == Components.size() && Prefix == Path) && Exists(Prefix, &PrefixInfo);
            if (!bHavePrefixInfo)
            {
                --FirstUnmatched;
                continue;
            }
            break;
        }

        // The deepest prefix that exists, or "/" or "" when none does.
        std::string Result = FirstUnmatched > 0 ? Prefixes[FirstUnmatched - 1] : (Path[0] == '/' ? "/" : "");
        bool bMatching = true;
        for (std::size_t Index = FirstUnmatched; Index < Components.size(); ++Index)
        {
            const std::string& Component = Components[Index];
            std::string Candidate = JoinPath(Result, Component);
            // The first component after the prefix is known not to exist as written.
            if (bMatching && Component != "." && Component != ".." && (Index == FirstUnmatched || !Exists(Candidate)))
            {
                std::string Stored;
                // The parent's fresh lstat, which the kept listings require, exists only for the
                // first component under the prefix.
                const bool bResultIsPrefix = Index == FirstUnmatched && bHavePrefixInfo;
                if (FindNameIgnoringCase(Result, Component, Stored, bResultIsPrefix ? &PrefixInfo : nullptr))
                {
                    Candidate = JoinPath(Result, Stored);
                }
                else
                {
                    // From here on, components are appended as written, so a new file under
                    // existing folders keeps its case. For example, "/data/New/x.txt" resolves to
                    // itself when no folder matches "New".
                    bMatching = false;
                    // Looked for in a real folder and not there: nothing below it exists.
                    if (OutResolved != nullptr && bResultIsPrefix && S_ISDIR(PrefixInfo.st_mode))
                    {
                        // This is flagged only when the parent is a real folder; under a regular
                        // file the outcome would be ENOTDIR, not ENOENT.
                        OutResolved->bKnownMissing = true;
                    }
                }
            }
            Result = Candidate;
        }
        // A trailing slash on the input is kept on the result.
        if (Path.back() == '/' && !Result.empty() && Result.back() != '/')
        {
            Result.push_back('/');
        }
        return Result;
    }

    bool ResolveWide(LPCWSTR Path, std::string& Out, FResolvedPath* OutResolved = nullptr)
    {
        std::string Linux;
        if (!ToLinuxPath(Path, Linux))
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        Out = ResolvePath(Linux, OutResolved);
        return true;
    }

    // stat of a path as resolved by ResolveWide, answered from what the resolution learned
    // when it can be. False with errno set as stat sets it.
    bool StatResolved(const std::string& Path, const FResolvedPath& Resolved, struct stat& OutInfo)
    {
        // StatResolved: otherwise a real stat runs, which follows links.
        if (Resolved.bKnownToExist)
        {
            OutInfo = Resolved.Info;
            return true;
        }
        if (Resolved.bKnownMissing)
        {
            errno = ENOENT;
            return false;
        }
        return stat(Path.c_str(), &OutInfo) == 0;
    }

    FILETIME TimespecToFileTime(const timespec& Time)
    {
        return UnixTimeToFileTime(Time.tv_sec, Time.tv_nsec);
    }

    // Only the owner's write bit decides; group and other bits are ignored.
    bool IsReadOnlyMode(mode_t Mode)
    {
        return (Mode & S_IWUSR) == 0;
    }

    // A regular file with mode 0444 gives READONLY, and a folder with 0755 gives DIRECTORY.
    // Anything with neither bit gives FILE_ATTRIBUTE_NORMAL, which is never combined with others.
    DWORD AttributesFromStat(const struct stat& Info)
    {
        DWORD Attributes = 0;
        if (S_ISDIR(Info.st_mode))
        {
            Attributes |= FILE_ATTRIBUTE_DIRECTORY;
        }
        if (IsReadOnlyMode(Info.st_mode))
        {
            Attributes |= FILE_ATTRIBUTE_READONLY;
        }
        return Attributes == 0 ? FILE_ATTRIBUTE_NORMAL : Attributes;
    }

    // A file handle. CreateFileW links it into GOpenFiles through NextOpen and the destructor
    // unlinks it. IsSignalled is always true, so a wait on a file handle returns at once.
    struct FFileObject final : FKernelObject
    {
        int Descriptor;
        dev_t Device;
        ino_t Inode;
        DWORD Access;
        DWORD Share;
        FFileObject* NextOpen = nullptr;

        FFileObject(int InDescriptor, const struct stat& Info, DWORD InAccess, DWORD InShare);
        virtual ~FFileObject() override;
        virtual bool IsSignalled() const override { return true; }
    };

    std::mutex GOpenFilesMutex;
    FFileObject* GOpenFiles = nullptr;

    // Worked example: a handle opened for reading that shares only FILE_SHARE_READ conflicts with
    // a new open asking for GENERIC_WRITE.
    bool ConflictsWithShare(DWORD Access, DWORD OtherShare)
    {
        return ((Access & GENERIC_READ) != 0 && (OtherShare & FILE_SHARE_READ) == 0)
            || ((Access & GENERIC_WRITE) != 0 && (OtherShare & FILE_SHARE_WRITE) == 0);
    }

    // Called with GOpenFilesMutex held.
    bool CanShare(dev_t Device, ino_t Inode, DWORD Access, DWORD Share)
    {
        // Checked both ways: the new access against each old share mode, and each old access
        // against the new share mode.
        for (FFileObject* Open = GOpenFiles; Open != nullptr; Open = Open->NextOpen)
        {
            if (Open->Device == Device && Open->Inode == Inode
                && (ConflictsWithShare(Access, Open->Share) || ConflictsWithShare(Open->Access, Share)))
            {
                return false;
            }
        }
        return true;
    }

    // Whether any handle of the process holds the file without FILE_SHARE_DELETE.
    bool IsHeldAgainstDelete(const struct stat& Info)
    {
        std::lock_guard<std::mutex> Lock(GOpenFilesMutex);
        for (FFileObject* Open = GOpenFiles; Open != nullptr; Open = Open->NextOpen)
        {
            if (Open->Device == Info.st_dev && Open->Inode == Info.st_ino && (Open->Share & FILE_SHARE_DELETE) == 0)
            {
                return true;
            }
        }
        return false;
    }

    FFileObject::FFileObject(int InDescriptor, const struct stat& Info, DWORD InAccess, DWORD InShare)
        : FKernelObject(EObjectKind::File)
        , Descriptor(InDescriptor)
        , Device(Info.st_dev)
        , Inode(Info.st_ino)
        , Access(InAccess)
        , Share(InShare)
    {
    }

    // The object is unlinked under the lock and its descriptor is closed after the lock is
    // released.
    FFileObject::~FFileObject()
    {
        {
            std::lock_guard<std::mutex> Lock(GOpenFilesMutex);
            for (FFileObject** Link = &GOpenFiles; *Link != nullptr; Link = &(*Link)->NextOpen)
            {
                if (*Link == this)
                {
                    *Link = NextOpen;
                    break;
                }
            }
        }
        close(Descriptor);
    }

    FFileObject* FileFromHandle(HANDLE Handle)
    {
        return static_cast<FFileObject*>(ObjectFromHandle(Handle, EObjectKind::File));
    }

    // Set in every live search and zeroed by FindClose before deletion; SearchFromHandle refuses a
    // handle whose tag does not match.
    constexpr std::uint32_t LiveFindTag = 0x464E4446u;

    // A directory search. Names are collected once by FindFirstFileW and Next indexes the one to
    // report next. The handle is this heap object's address, not a kernel object.
    struct FFindSearch
    {
        std::uint32_t Tag = LiveFindTag;
        std::string Directory;
        std::vector<std::string> Names;
        std::size_t Next = 0;
    };

    // A null or INVALID_HANDLE_VALUE handle, or one whose tag is not set, fails with
    // ERROR_INVALID_HANDLE.
    FFindSearch* SearchFromHandle(HANDLE Handle)
    {
        FFindSearch* Search = static_cast<FFindSearch*>(Handle);
        if (Handle == nullptr || Handle == INVALID_HANDLE_VALUE || Search->Tag != LiveFindTag)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return Search;
    }

    // Fills the record of the next name that still exists; false at the end.
    bool FillNextFound(FFindSearch& Search, WIN32_FIND_DATAW& Data)
    {
        // FillNextFound: names removed since the listing was taken, and names too long for
        // cFileName, are skipped rather than ending the search.
        while (Search.Next < Search.Names.size())
        {
            const std::string& Name = Search.Names[Search.Next++];
            struct stat Info;
            const std::string Full = JoinPath(Search.Directory, Name);
            if (lstat(Full.c_str(), &Info) != 0)
            {
                continue;
            }
            std::memset(&Data, 0, sizeof(Data));
            // A symbolic link is listed as a reparse point, never as a directory, so that
            // directory walks cannot be led out of the tree they were given.
            Data.dwFileAttributes = S_ISLNK(Info.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : AttributesFromStat(Info);
            // stat has no birth time, so the inode change time stands in for creation time.
            Data.ftCreationTime = TimespecToFileTime(Info.st_ctim);
            Data.ftLastAccessTime = TimespecToFileTime(Info.st_atim);
            Data.ftLastWriteTime = TimespecToFileTime(Info.st_mtim);
            // Folders report size 0. The size is split into high and low 32-bit words.
            const std::uint64_t Size = S_ISDIR(Info.st_mode) ? 0 : static_cast<std::uint64_t>(Info.st_size);
            Data.nFileSizeHigh = static_cast<DWORD>(Size >> 32);
            Data.nFileSizeLow = static_cast<DWORD>(Size);
            if (!ToWideName(Name.c_str(), Data.cFileName, MAX_PATH))
            {
                continue;
            }
            return true;
        }
        return false;
    }
}

FILETIME UnixTimeToFileTime(std::int64_t Seconds, std::int64_t Nanoseconds)
{
    // UnixTimeToFileTime: worked example: 0 seconds and 0 nanoseconds give 11644473600 × 10000000
    // = 116444736000000000 ticks. Nanoseconds are cut to whole 100 ns ticks.
    const std::uint64_t Ticks = static_cast<std::uint64_t>((Seconds + EpochDifferenceSeconds) * FileTimeTicksPerSecond + Nanoseconds / 100);
    FILETIME Result;
    Result.dwLowDateTime = static_cast<DWORD>(Ticks);
    Result.dwHighDateTime = static_cast<DWORD>(Ticks >> 32);
    return Result;
}

std::int64_t FileTimeToUnixSeconds(const FILETIME& Time)
{
    const std::uint64_t Ticks = (static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
    // FileTimeToUnixSeconds: sub-second ticks are dropped, and times before 1970 give negative
    // seconds.
    return static_cast<std::int64_t>(Ticks / FileTimeTicksPerSecond) - EpochDifferenceSeconds;
}

// CreateFileW: resolves the path, maps access and disposition to open flags, and refuses folders,
// existing CREATE_NEW targets and writes to read-only files from one stat. It then opens, takes
// the file's identity with fstat, checks share modes and links the handle under one lock, and
// truncates only after that. Asking for neither read nor write opens read-only.
HANDLE CreateFileW(LPCWSTR FileName, DWORD DesiredAccess, DWORD ShareMode, LPSECURITY_ATTRIBUTES SecurityAttributes,
    DWORD CreationDisposition, DWORD FlagsAndAttributes, HANDLE TemplateFile)
{
    (void)SecurityAttributes;
    (void)FlagsAndAttributes;
    (void)TemplateFile;
    std::string Path;
    FResolvedPath Resolved;
    if (!ResolveWide(FileName, Path, &Resolved))
    {
        return INVALID_HANDLE_VALUE;
    }
    int Flags = O_CLOEXEC;
    const bool bRead = (DesiredAccess & GENERIC_READ) != 0;
    const bool bWrite = (DesiredAccess & GENERIC_WRITE) != 0;
    Flags |= bRead && bWrite ? O_RDWR : (bWrite ? O_WRONLY : O_RDONLY);
    switch (CreationDisposition)
    {
    case CREATE_NEW:        Flags |= O_CREAT | O_EXCL; break;
    // There is no O_TRUNC; an existing file is truncated only after the share check below.
    case CREATE_ALWAYS:     Flags |= O_CREAT; break;
    case OPEN_EXISTING:     break;
    case OPEN_ALWAYS:       Flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    struct stat Before;
    // The stat follows links, so a link to a folder counts as a folder here.
    const bool bExisted = StatResolved(Path, Resolved, Before);
    if (!bExisted && Resolved.bKnownMissing && (CreationDisposition == OPEN_EXISTING || CreationDisposition == TRUNCATE_EXISTING))
    {
        // The open could only fail with ENOENT.
        FailAsMissing();
        return INVALID_HANDLE_VALUE;
    }
    if (bExisted && S_ISDIR(Before.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (bExisted && CreationDisposition == CREATE_NEW)
    {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    // Windows refuses to write a read-only file whoever asks; Linux would let root.
    if (bExisted && (bWrite || CreationDisposition == CREATE_ALWAYS || CreationDisposition == TRUNCATE_EXISTING)
        && IsReadOnlyMode(Before.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    int Descriptor;
    do
    {
        // The mode 0666 is reduced by the process umask. Opens interrupted by a signal are
        // retried.
        Descriptor = open(Path.c_str(), Flags, 0666);
    } while (Descriptor < 0 && errno == EINTR);
    if (Descriptor < 0)
    {
        const int Error = errno;
        // ENOENT on a creating open means a parent folder is missing, which is reported as
        // ERROR_PATH_NOT_FOUND; for the opening dispositions it stays ERROR_FILE_NOT_FOUND. EEXIST
        // from CREATE_NEW becomes ERROR_FILE_EXISTS.
        SetLastError(Error == ENOENT && CreationDisposition != OPEN_EXISTING && CreationDisposition != TRUNCATE_EXISTING
            ? ERROR_PATH_NOT_FOUND
            : (Error == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(Error)));
        return INVALID_HANDLE_VALUE;
    }
    struct stat Info;
    // The identity comes from the opened descriptor rather than the earlier stat, so it names the
    // file actually opened.
    if (fstat(Descriptor, &Info) != 0)
    {
        const int Error = errno;
        close(Descriptor);
        SetLastError(ErrorFromErrno(Error));
        return INVALID_HANDLE_VALUE;
    }

    FFileObject* Object = nullptr;
    {
        std::lock_guard<std::mutex> Lock(GOpenFilesMutex);
        if (!CanShare(Info.st_dev, Info.st_ino, DesiredAccess, ShareMode))
        {
            close(Descriptor);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        // The handle is linked under the same lock as the check, so two concurrent conflicting
        // opens cannot both pass.
        Object = new FFileObject(Descriptor, Info, DesiredAccess, ShareMode);
        Object->NextOpen = GOpenFiles;
        GOpenFiles = Object;
    }
    // Truncation waits until the share check passed, so a refused open destroys nothing.
    if (bExisted && (CreationDisposition == CREATE_ALWAYS || CreationDisposition == TRUNCATE_EXISTING)
        && ftruncate(Descriptor, 0) != 0)
    {
        const int Error = errno;
        // Releasing the handle unlinks it and closes the descriptor through the destructor.
        Object->Release();
        SetLastError(ErrorFromErrno(Error));
        return INVALID_HANDLE_VALUE;
    }
    // ERROR_ALREADY_EXISTS on success tells the caller that CREATE_ALWAYS or OPEN_ALWAYS found an
    // existing file.
    SetLastError(bExisted && (CreationDisposition == CREATE_ALWAYS || CreationDisposition == OPEN_ALWAYS)
        ? ERROR_ALREADY_EXISTS
        : ERROR_SUCCESS);
    return Object;
}

// ReadFile: reads in a loop until the request is met or end of file is reached, so a short count
// means end of file. On an error, the bytes read so far are still reported. Overlapped I/O is
// refused.
BOOL ReadFile(HANDLE File, LPVOID Buffer, DWORD NumberOfBytesToRead, LPDWORD NumberOfBytesRead, LPOVERLAPPED Overlapped)
{
    if (NumberOfBytesRead != nullptr)
    {
        *NumberOfBytesRead = 0;
    }
    FFileObject* Object = FileFromHandle(File);
    if (Object == nullptr)
    {
        return FALSE;
    }
    if (Overlapped != nullptr || (Buffer == nullptr && NumberOfBytesToRead != 0))
    {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    if ((Object->Access & GENERIC_READ) == 0)
    {
        return FailWith(ERROR_ACCESS_DENIED);
    }
    DWORD Total = 0;
    while (Total < NumberOfBytesToRead)
    {
        const ssize_t Read = read(Object->Descriptor, static_cast<char*>(Buffer) + Total, NumberOfBytesToRead - Total);
        if (Read < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            if (NumberOfBytesRead != nullptr)
            {
                *NumberOfBytesRead = Total;
            }
            return FailFromErrno();
        }
        if (Read == 0)
        {
            break;
        }
        Total += static_cast<DWORD>(Read);
    }
    if (NumberOfBytesRead != nullptr)
    {
        *NumberOfBytesRead = Total;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// WriteFile: writes in a loop until every byte is written, retrying after interrupted calls. On an
// error, the partial count is still reported.
BOOL WriteFile(HANDLE File, LPCVOID Buffer, DWORD NumberOfBytesToWrite, LPDWORD NumberOfBytesWritten, LPOVERLAPPED Overlapped)
{
    if (NumberOfBytesWritten != nullptr)
    {
        *NumberOfBytesWritten = 0;
    }
    FFileObject* Object = FileFromHandle(File);
    if (Object == nullptr)
    {
        return FALSE;
    }
    if (Overlapped != nullptr || (Buffer == nullptr && NumberOfBytesToWrite != 0))
    {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    if ((Object->Access & GENERIC_WRITE) == 0)
    {
        return FailWith(ERROR_ACCESS_DENIED);
    }
    DWORD Total = 0;
    while (Total < NumberOfBytesToWrite)
    {
        const ssize_t Written = write(Object->Descriptor, static_cast<const char*>(Buffer) + Total, NumberOfBytesToWrite - Total);
        if (Written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            if (NumberOfBytesWritten != nullptr)
            {
                *NumberOfBytesWritten = Total;
            }
            return FailFromErrno();
        }
        Total += static_cast<DWORD>(Written);
    }
    if (NumberOfBytesWritten != nullptr)
    {
        *NumberOfBytesWritten = Total;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace
{
    // MoveFilePointer: lseek's EINVAL, which a position before the start gives, is reported as
    // ERROR_NEGATIVE_SEEK. Success clears the last error, so callers can tell a real position from
    // the failure value.
    bool MoveFilePointer(HANDLE File, std::int64_t Distance, DWORD MoveMethod, std::int64_t& OutPosition)
    {
        FFileObject* Object = FileFromHandle(File);
        if (Object == nullptr)
        {
            return false;
        }
        int Whence;
        switch (MoveMethod)
        {
        case FILE_BEGIN:   Whence = SEEK_SET; break;
        case FILE_CURRENT: Whence = SEEK_CUR; break;
        case FILE_END:     Whence = SEEK_END; break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        const off_t Result = lseek(Object->Descriptor, static_cast<off_t>(Distance), Whence);
        if (Result < 0)
        {
            SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
            return false;
        }
        OutPosition = Result;
        SetLastError(ERROR_SUCCESS);
        return true;
    }
}

// SetFilePointer: with a high word, the two halves form one signed 64-bit distance; high -1 with
// low 0xFFFFFFF6 gives -10. Without a high word, DistanceToMove is sign-extended.
DWORD SetFilePointer(HANDLE File, LONG DistanceToMove, PLONG DistanceToMoveHigh, DWORD MoveMethod)
{
    std::int64_t Distance = DistanceToMove;
    if (DistanceToMoveHigh != nullptr)
    {
        Distance = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*DistanceToMoveHigh)) << 32)
            | static_cast<std::uint32_t>(DistanceToMove));
    }
    std::int64_t Position = 0;
    if (!MoveFilePointer(File, Distance, MoveMethod, Position))
    {
        return INVALID_SET_FILE_POINTER;
    }
    if (DistanceToMoveHigh != nullptr)
    {
        *DistanceToMoveHigh = static_cast<LONG>(static_cast<std::uint64_t>(Position) >> 32);
    }
    else if (Position > 0xFFFFFFFELL)
    {
        // Without a high word the position must fit in 32 bits.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    return static_cast<DWORD>(Position);
}

BOOL SetFilePointerEx(HANDLE File, LARGE_INTEGER DistanceToMove, PLARGE_INTEGER NewFilePointer, DWORD MoveMethod)
{
    std::int64_t Position = 0;
    if (!MoveFilePointer(File, DistanceToMove.QuadPart, MoveMethod, Position))
    {
        return FALSE;
    }
    if (NewFilePointer != nullptr)
    {
        NewFilePointer->QuadPart = Position;
    }
    return TRUE;
}

// GetFileSizeEx: the size is read fresh from the descriptor, so writes made through this handle
// are included.
BOOL GetFileSizeEx(HANDLE File, PLARGE_INTEGER FileSize)
{
    FFileObject* Object = FileFromHandle(File);
    if (Object == nullptr)
    {
        return FALSE;
    }
    struct stat Info;
    if (fstat(Object->Descriptor, &Info) != 0)
    {
        return FailFromErrno();
    }
    FileSize->QuadPart = Info.st_size;
    return TRUE;
}

// GetFileAttributesW: follows links, since StatResolved falls back to stat. A missing path gives
// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND.
DWORD GetFileAttributesW(LPCWSTR FileName)
{
    std::string Path;
    FResolvedPath Resolved;
    struct stat Info;
    if (!ResolveWide(FileName, Path, &Resolved))
    {
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!StatResolved(Path, Resolved, Info))
    {
        FailFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesFromStat(Info);
}

// Only the standard level is served; the times and size are filled the same way as for directory
// searches.
BOOL GetFileAttributesExW(LPCWSTR FileName, GET_FILEEX_INFO_LEVELS InfoLevelId, LPVOID FileInformation)
{
    if (InfoLevelId != GetFileExInfoStandard || FileInformation == nullptr)
    {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    std::string Path;
    FResolvedPath Resolved;
    struct stat Info;
    if (!ResolveWide(FileName, Path, &Resolved))
    {
        return FALSE;
    }
    if (!StatResolved(Path, Resolved, Info))
    {
        return FailFromErrno();
    }
    WIN32_FILE_ATTRIBUTE_DATA& Data = *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(FileInformation);
    Data.dwFileAttributes = AttributesFromStat(Info);
    Data.ftCreationTime = TimespecToFileTime(Info.st_ctim);
    Data.ftLastAccessTime = TimespecToFileTime(Info.st_atim);
    Data.ftLastWriteTime = TimespecToFileTime(Info.st_mtim);
    const std::uint64_t Size = S_ISDIR(Info.st_mode) ? 0 : static_cast<std::uint64_t>(Info.st_size);
    Data.nFileSizeHigh = static_cast<DWORD>(Size >> 32);
    Data.nFileSizeLow = static_cast<DWORD>(Size);
    return TRUE;
}

// SetFileAttributesW: only FILE_ATTRIBUTE_READONLY has an effect. Setting it clears every write
// bit, and clearing it restores only the owner's, so 0664 becomes 0444 and then 0644. Both stat
// and chmod follow links.
BOOL SetFileAttributesW(LPCWSTR FileName, DWORD FileAttributes)
{
    std::string Path;
    struct stat Info;
    if (!ResolveWide(FileName, Path))
    {
        return FALSE;
    }
    if (stat(Path.c_str(), &Info) != 0)
    {
        return FailFromErrno();
    }
    mode_t Mode = Info.st_mode & 07777;
    if ((FileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    {
        Mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    }
    else
    {
        Mode |= S_IWUSR;
    }
    if (chmod(Path.c_str(), Mode) != 0)
    {
        return FailFromErrno();
    }
    return TRUE;
}

// CreateDirectoryW: resolution keeps the new last component as written. ENOENT means a parent is
// missing (ERROR_PATH_NOT_FOUND), and an existing name gives ERROR_ALREADY_EXISTS.
BOOL CreateDirectoryW(LPCWSTR PathName, LPSECURITY_ATTRIBUTES SecurityAttributes)
{
    (void)SecurityAttributes;
    std::string Path;
    if (!ResolveWide(PathName, Path))
    {
        return FALSE;
    }
    if (mkdir(Path.c_str(), 0777) != 0)
    {
        return FailWith(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR PathName)
{
    std::string Path;
    FResolvedPath Resolved;
    if (!ResolveWide(PathName, Path, &Resolved))
    {
        return FALSE;
    }
    if (Resolved.bKnownMissing)
    {
        return FailAsMissing();
    }
    if (rmdir(Path.c_str()) != 0)
    {
        // Linux may report a non-empty folder as EEXIST or ENOTEMPTY; both become
        // ERROR_DIR_NOT_EMPTY.
        return FailWith(errno == ENOTDIR ? ERROR_DIRECTORY : (errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno)));
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR FileName)
{
    std::string Path;
    FResolvedPath Resolved;
    struct stat Info;
    if (!ResolveWide(FileName, Path, &Resolved))
    {
        return FALSE;
    }
    // A path the resolution found is no link, so its stat is its lstat.
    if (Resolved.bKnownToExist)
    {
        Info = Resolved.Info;
    }
    else if (Resolved.bKnownMissing)
    {
        return FailAsMissing();
    }
    else if (lstat(Path.c_str(), &Info) != 0)
    {
        return FailFromErrno();
    }
    // Folders and read-only files are refused. A link's own mode bits mean nothing, so a link is
    // always deletable, and unlink removes the link, not its target.
    if (S_ISDIR(Info.st_mode) || (!S_ISLNK(Info.st_mode) && IsReadOnlyMode(Info.st_mode)))
    {
        return FailWith(ERROR_ACCESS_DENIED);
    }
    // Only this process's handles that lack FILE_SHARE_DELETE block the delete.
    if (IsHeldAgainstDelete(Info))
    {
        return FailWith(ERROR_SHARING_VIOLATION);
    }
    if (unlink(Path.c_str()) != 0)
    {
        return FailFromErrno();
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR ExistingFileName, LPCWSTR NewFileName)
{
    std::string From;
    std::string To;
    if (!ResolveWide(ExistingFileName, From) || !ResolveWide(NewFileName, To))
    {
        return FALSE;
    }
    struct stat Info;
    // lstat, so a link is moved as the link itself.
    if (lstat(From.c_str(), &Info) != 0)
    {
        return FailFromErrno();
    }
    if (IsHeldAgainstDelete(Info))
    {
        return FailWith(ERROR_SHARING_VIOLATION);
    }
    // A destination that differs from the source only in case names the same file here,
    // so the rename goes ahead; any other existing destination is refused.
    if (From != To && Exists(To))
    {
        return FailWith(ERROR_ALREADY_EXISTS);
    }
    // RENAME_NOREPLACE keeps a destination created after the Exists check from being overwritten.
    // EINVAL means the filesystem lacks the flag, and a plain rename is tried instead.
    if (renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), From != To ? RENAME_NOREPLACE : 0) != 0)
    {
        if (errno == EINVAL && rename(From.c_str(), To.c_str()) == 0)
        {
            return TRUE;
        }
        return FailWith(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
    }
    return TRUE;
}

// FindFirstFileW: the pattern is split at the last '/', so "/x" searches "/" and a trailing slash
// leaves an empty name, which fails with ERROR_FILE_NOT_FOUND. Only the folder part is resolved
// without regard to case; wildcards apply to the last component only.
HANDLE FindFirstFileW(LPCWSTR FileName, LPWIN32_FIND_DATAW FindFileData)
{
    std::string Pattern;
    if (FindFileData == nullptr || !ToLinuxPath(FileName, Pattern))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::size_t LastSlash = Pattern.rfind('/');
    std::string Directory = LastSlash == std::string::npos ? std::string() : Pattern.substr(0, LastSlash == 0 ? 1 : LastSlash);
    const std::string Name = LastSlash == std::string::npos ? Pattern : Pattern.substr(LastSlash + 1);
    if (Name.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Directory = ResolvePath(Directory);

    FFindSearch* Search = new FFindSearch;
    Search->Directory = Directory;
    const bool bWildcard = Name.find_first_of("*?") != std::string::npos;
    if (bWildcard)
    {
        DIR* Handle = opendir(Directory.empty() ? "." : Directory.c_str());
        if (Handle == nullptr)
        {
            const int Error = errno;
            delete Search;
            SetLastError(Error == ENOENT || Error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(Error));
            return INVALID_HANDLE_VALUE;
        }
        // "*" and "*.*" list every entry, including names without a dot and "." and "..". Other
        // patterns go through MatchesWildcard.
        const bool bEverything = Name == "*" || Name == "*.*";
        while (dirent* Entry = readdir(Handle))
        {
            if (bEverything || MatchesWildcard(Name.c_str(), Entry->d_name))
            {
                Search->Names.emplace_back(Entry->d_name);
            }
        }
        closedir(Handle);
    }
    else
    {
        // Without wildcards, the exact name is tried first, then a fresh case-blind lookup; at
        // most one name is collected.
        std::string Stored;
        if (Exists(JoinPath(Directory, Name)))
        {
            Search->Names.push_back(Name);
        }
        else if (FindNameIgnoringCase(Directory, Name, Stored))
        {
            Search->Names.push_back(Stored);
        }
    }
    // The first result is filled now. A search with no results gets no handle and fails with
    // ERROR_FILE_NOT_FOUND.
    if (!FillNextFound(*Search, *FindFileData))
    {
        delete Search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return Search;
}

BOOL FindNextFileW(HANDLE FindFile, LPWIN32_FIND_DATAW FindFileData)
{
    FFindSearch* Search = SearchFromHandle(FindFile);
    if (Search == nullptr)
    {
        return FALSE;
    }
    if (FindFileData == nullptr)
    {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    // At the end of the names this fails with ERROR_NO_MORE_FILES; the handle stays valid until
    // FindClose.
    if (!FillNextFound(*Search, *FindFileData))
    {
        return FailWith(ERROR_NO_MORE_FILES);
    }
    return TRUE;
}

BOOL FindClose(HANDLE FindFile)
{
    FFindSearch* Search = SearchFromHandle(FindFile);
    if (Search == nullptr)
    {
        return FALSE;
    }
    // The tag is cleared before deletion.
    Search->Tag = 0;
    delete Search;
    return TRUE;
}

// _wstat64: follows links. The mode is reduced to folder or regular plus the owner's read and
// write bits, times are whole seconds, and on failure errno is left as stat set it.
int _wstat64(const WCHAR* Path, struct _stat64* Buffer)
{
    std::string Linux;
    if (Buffer == nullptr || !ToLinuxPath(Path, Linux))
    {
        errno = EINVAL;
        return -1;
    }
    struct stat Info;
    if (stat(ResolvePath(Linux).c_str(), &Info) != 0)
    {
        return -1;
    }
    std::memset(Buffer, 0, sizeof(*Buffer));
    Buffer->st_dev = static_cast<unsigned int>(Info.st_dev);
    Buffer->st_mode = static_cast<unsigned short>((S_ISDIR(Info.st_mode) ? _S_IFDIR : _S_IFREG)
        | ((Info.st_mode & S_IRUSR) ? _S_IREAD : 0) | ((Info.st_mode & S_IWUSR) ? _S_IWRITE : 0));
    Buffer->st_nlink = static_cast<short>(Info.st_nlink);
    Buffer->st_size = Info.st_size;
    Buffer->st_atime = Info.st_atim.tv_sec;
    Buffer->st_mtime = Info.st_mtim.tv_sec;
    Buffer->st_ctime = Info.st_ctim.tv_sec;
    return 0;
}

int _wutime64(const WCHAR* Path, struct __utimbuf64* Times)
{
    std::string Linux;
    if (!ToLinuxPath(Path, Linux))
    {
        errno = EINVAL;
        return -1;
    }
    timespec NewTimes[2];
    if (Times != nullptr)
    {
        NewTimes[0].tv_sec = static_cast<time_t>(Times->actime);
        NewTimes[0].tv_nsec = 0;
        NewTimes[1].tv_sec = static_cast<time_t>(Times->modtime);
        NewTimes[1].tv_nsec = 0;
    }
    // A null Times passes null to utimensat, which sets both times to now. Given times are whole
    // seconds, and links are followed.
    return utimensat(AT_FDCWD, ResolvePath(Linux).c_str(), Times != nullptr ? NewTimes : nullptr, 0);
}
