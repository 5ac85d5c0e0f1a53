// Composite operations of every platform-file layer, written only on the layer's own
// virtual operations so that a wrapper runs them through itself.
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/Memory.h"
#include "Misc/Paths.h"

namespace
{
    // Forwards entries to the caller's visitor and descends into each directory the visitor
    // accepted.
    class FTreeVisitor final : public IDirectoryVisitor
    {
    public:
        // Both references are kept rather than copied, so the layer and the caller's visitor must
        // outlive the walk.
        FTreeVisitor(IPlatformFile& InLayer, IDirectoryVisitor& InVisitor)
            : Layer(InLayer)
            , Visitor(InVisitor)
        {
        }

        // The caller's visitor sees each entry before any descent, so its false result for a
        // directory keeps that subtree from being visited, and the same false is returned to the
        // enclosing VisitDirectory call.
        virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            bool bResult = Visitor.Visit(FilenameOrDirectory, bIsDirectory);
            if (bResult && bIsDirectory)
            {
                // Passing this visitor again sends the subdirectory's entries back through Visit,
                // so depth is handled by recursion on the call stack.
                bResult = Layer.VisitDirectory(FilenameOrDirectory, *this);
            }
            return bResult;
        }

    private:
        IPlatformFile& Layer;
        IDirectoryVisitor& Visitor;
    };

    // Empties each directory before removing it; read-only files are made writable first.
    class FRemoveVisitor final : public IDirectoryVisitor
    {
    public:
        explicit FRemoveVisitor(IPlatformFile& InLayer)
            : Layer(InLayer)
        {
        }

        // The results of the removals are ignored, and true is returned so the walk goes on past a
        // failure; RemoveDirectoryTree judges the outcome afterwards.
        virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            if (bIsDirectory)
            {
                Layer.VisitDirectory(FilenameOrDirectory, *this);
                Layer.RemoveDirectory(FilenameOrDirectory);
            }
            else
            {
                Layer.SetReadOnly(FilenameOrDirectory, false);
                Layer.DeleteFile(FilenameOrDirectory);
            }
            return true;
        }

    private:
        IPlatformFile& Layer;
    };

    // Mirrors each source entry into the destination tree by putting the destination in place of
    // the source part of its path; Source and Destination refer to CopyTree's locals, which live
    // for the whole walk.
    class FCopyVisitor final : public IDirectoryVisitor
    {
    public:
        FCopyVisitor(IPlatformFile& InLayer, const FString& InSource, const FString& InDestination, bool bInOverwrite)
            : Layer(InLayer)
            , Source(InSource)
            , Destination(InDestination)
            , bOverwrite(bInOverwrite)
        {
        }

        virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            // The match ignores case: with Source "C:/Src" and Destination "D:/Out", the entry
            // "c:/src/a/b.txt" maps to "D:/Out/a/b.txt".
            const FString NewPath = FString(FilenameOrDirectory).Replace(*Source, *Destination, ESearchCase::IgnoreCase);
            if (bIsDirectory)
            {
                // A directory that could not be made but already exists still counts as success.
                return Layer.MakeDirectoryTree(*NewPath) || Layer.IsDirectory(*NewPath);
            }
            // An entry that is neither a directory nor a file (a link to a directory, a
            // dangling link) is not copied: the copy never reaches out of the tree.
            if (!Layer.IsFile(FilenameOrDirectory))
            {
                return true;
            }
            // With overwrite, the existing destination file is deleted first and the result of the
            // delete is ignored; CopyOneFile's result alone decides the entry.
            if (Layer.IsFile(*NewPath) && bOverwrite)
            {
                Layer.DeleteFile(*NewPath);
            }
            return Layer.CopyOneFile(*NewPath, FilenameOrDirectory);
        }

    private:
        IPlatformFile& Layer;
        const FString& Source;
        const FString& Destination;
        bool bOverwrite;
    };

    // 1 MiB caps the buffer that CopyOneFile allocates, however large the file.
    constexpr int64 CopyChunkSize = 1024 * 1024;
}

// Descends into every directory the caller's visitor accepts, running through this layer's own
// VisitDirectory at each level.
bool IPlatformFile::VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    FTreeVisitor Recurse(*this, Visitor);
    return VisitDirectory(Directory, Recurse);
}

// The result is whether the directory is gone afterwards, so a directory that never existed gives
// true, and any entry that could not be removed gives false.
bool IPlatformFile::RemoveDirectoryTree(const TCHAR* Directory)
{
    FRemoveVisitor Remover(*this);
    VisitDirectory(Directory, Remover);
    RemoveDirectory(Directory);
    return !IsDirectory(Directory);
}

// Calls MakeDirectory on each growing prefix at every '/' and at the end: "Game/Saved/Logs" tries
// "Game", "Game/Saved" and then the whole path. An empty prefix (from a leading '/') and a drive
// prefix are skipped. The walk stops at the first prefix that can neither be made nor already
// exists, and the result is whether the full path is a directory.
bool IPlatformFile::MakeDirectoryTree(const TCHAR* Directory)
{
    FString Standard = Directory;
    FPathHelpers::NormalizeDirectoryName(Standard);
    // The prefix is an FString rather than a fixed buffer, so paths of any length are walked.
    FString Prefix;
    const int32 Length = Standard.Len();
    for (int32 Index = 0; Index <= Length; ++Index)
    {
        const bool bAtEnd = Index == Length;
        if (bAtEnd || Standard[Index] == '/')
        {
            if (!Prefix.IsEmpty() && !FPathHelpers::IsDrive(Prefix))
            {
                if (!MakeDirectory(*Prefix) && !IsDirectory(*Prefix))
                {
                    break;
                }
            }
        }
        if (!bAtEnd)
        {
            Prefix.AppendChar(Standard[Index]);
        }
    }
    return IsDirectory(*Standard);
}

// Both handles are deleted on every path out. An empty source still opens the destination for
// writing and returns true. A read or write that fails ends the copy with false.
bool IPlatformFile::CopyOneFile(const TCHAR* To, const TCHAR* From)
{
    IPlatformFileHandle* Reader = OpenForRead(From);
    if (Reader == nullptr)
    {
        return false;
    }
    IPlatformFileHandle* Writer = OpenForWrite(To, false, false);
    if (Writer == nullptr)
    {
        delete Reader;
        return false;
    }
    bool bResult = true;
    int64 Remaining = Reader->Size();
    if (Remaining > 0)
    {
        // The buffer is never larger than the file: a 300 KiB file gets a 300 KiB buffer, and a
        // 2.5 MiB file is copied as pieces of 1, 1 and 0.5 MiB.
        const int64 ChunkSize = Remaining < CopyChunkSize ? Remaining : CopyChunkSize;
        uint8* Buffer = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(ChunkSize)));
        while (Remaining > 0)
        {
            const int64 Piece = Remaining < ChunkSize ? Remaining : ChunkSize;
            if (!Reader->Read(Buffer, Piece) || !Writer->Write(Buffer, Piece))
            {
                bResult = false;
                break;
            }
            Remaining -= Piece;
        }
        FMemory::Free(Buffer);
    }
    delete Reader;
    delete Writer;
    return bResult;
}

// The source must be an existing directory. The destination is made with a single MakeDirectory
// when it is missing. The walk goes through this layer's own VisitDirectoryTree, so a layer that
// overrides the primitives has them used here.
bool IPlatformFile::CopyTree(const TCHAR* DestinationDirectory, const TCHAR* SourceDirectory, bool bOverwriteAllExisting)
{
    FString Destination = DestinationDirectory;
    FString Source = SourceDirectory;
    FPathHelpers::NormalizeDirectoryName(Destination);
    FPathHelpers::NormalizeDirectoryName(Source);
    if (!IsDirectory(*Source))
    {
        return false;
    }
    if (!IsDirectory(*Destination) && !MakeDirectory(*Destination))
    {
        return false;
    }
    FCopyVisitor Copier(*this, Source, Destination, bOverwriteAllExisting);
    return VisitDirectoryTree(*Source, Copier);
}

// The default read and write paths are the full absolute form of the name, and are the same for
// both.
FString IPlatformFile::ToExternalReadPath(const TCHAR* Filename)
{
    return FPathHelpers::ConvertRelativePathToFull(FString(Filename));
}

FString IPlatformFile::ToExternalWritePath(const TCHAR* Filename)
{
    return FPathHelpers::ConvertRelativePathToFull(FString(Filename));
}
