// Named mutexes over flock'd lock files; see Win32Mutex.h for the scheme.
#include "Win32Mutex.h"
#include "KernelObject.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Win32Compat;

namespace
{
    struct FMutexObject final : FKernelObject
    {
        // The shared lock on "<name>.lock" that keeps the mutex in existence.
        int LockFile;
        // OS id of the owning thread, 0 when unowned; guarded by the object's mutex.
        long OwnerThread = 0;
        DWORD RecursionCount = 0;

        explicit FMutexObject(int InLockFile)
            : FKernelObject(EObjectKind::Mutex)
            , LockFile(InLockFile)
        {
        }

        ~FMutexObject() override
        {
            close(LockFile);
        }

        bool IsSignalled() const override
        {
            return OwnerThread == 0 || OwnerThread == CurrentThread();
        }

        void OnWaitSatisfied() override
        {
            OwnerThread = CurrentThread();
            ++RecursionCount;
        }

        static long CurrentThread()
        {
            return static_cast<long>(syscall(SYS_gettid));
        }
    };

    std::string RuntimeFolder()
    {
        std::string Folder;
        if (const char* UserRoot = std::getenv("VT_USER_ROOT"); UserRoot && *UserRoot)
        {
            Folder = std::string(UserRoot) + "/Runtime";
        }
        else if (const char* RuntimeDir = std::getenv("XDG_RUNTIME_DIR"); RuntimeDir && *RuntimeDir)
        {
            Folder = RuntimeDir;
        }
        else
        {
            Folder = "/tmp/vantor-" + std::to_string(getuid());
        }
        return Folder;
    }

    // The name as a file name: letters, digits, '-' and '_' stay, every other UTF-16 unit
    // becomes '_' (so no name reaches outside the folder).
    std::string FileNameForMutex(LPCWSTR Name)
    {
        std::string Result;
        for (const WCHAR* Cursor = Name; *Cursor != 0; ++Cursor)
        {
            const WCHAR Unit = *Cursor;
            const bool bKeep = (Unit >= u'a' && Unit <= u'z') || (Unit >= u'A' && Unit <= u'Z') || (Unit >= u'0' && Unit <= u'9')
                || Unit == u'-' || Unit == u'_';
            Result += bKeep ? static_cast<char>(Unit) : '_';
        }
        return Result;
    }

    int OpenLockFile(const std::string& Path)
    {
        int File;
        do
        {
            File = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (File < 0 && errno == EINTR);
        return File;
    }

    int LockFile(int File, int Operation)
    {
        int Result;
        do
        {
            Result = flock(File, Operation);
        } while (Result != 0 && errno == EINTR);
        return Result;
    }
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES MutexAttributes, BOOL bInitialOwner, LPCWSTR Name)
{
    if (MutexAttributes != nullptr || Name == nullptr || *Name == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string Folder = RuntimeFolder();
    // Parents first: the runtime folder of a re-rooted run may not exist yet.
    for (std::size_t Slash = Folder.find('/', 1); ; Slash = Folder.find('/', Slash + 1))
    {
        mkdir(Folder.substr(0, Slash).c_str(), 0700);
        if (Slash == std::string::npos)
        {
            break;
        }
    }
    const std::string Base = Folder + "/" + FileNameForMutex(Name);
    const int Guard = OpenLockFile(Base + ".guard");
    if (Guard < 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const int Lock = OpenLockFile(Base + ".lock");
    if (Lock < 0 || LockFile(Guard, LOCK_EX) != 0)
    {
        if (Lock >= 0)
        {
            close(Lock);
        }
        close(Guard);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Under the guard no other creator can take or convert a lock, so an exclusive lock that
    // succeeds means no process holds the mutex open; it becomes the shared lock of this
    // handle.
    const bool bCreated = LockFile(Lock, LOCK_EX | LOCK_NB) == 0;
    const bool bJoined = LockFile(Lock, LOCK_SH) == 0;
    close(Guard);
    if (!bJoined)
    {
        close(Lock);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    FMutexObject* Object = new FMutexObject(Lock);
    if (bCreated && bInitialOwner)
    {
        Object->OwnerThread = FMutexObject::CurrentThread();
        Object->RecursionCount = 1;
    }
    SetLastError(bCreated ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return Object;
}

BOOL ReleaseMutex(HANDLE Mutex)
{
    FMutexObject* Object = static_cast<FMutexObject*>(ObjectFromHandle(Mutex, EObjectKind::Mutex));
    if (Object == nullptr)
    {
        return FALSE;
    }
    pthread_mutex_lock(&Object->Mutex);
    const bool bOwned = Object->OwnerThread == FMutexObject::CurrentThread() && Object->RecursionCount > 0;
    if (bOwned && --Object->RecursionCount == 0)
    {
        Object->OwnerThread = 0;
        pthread_cond_broadcast(&Object->Changed);
    }
    pthread_mutex_unlock(&Object->Mutex);
    if (!bOwned)
    {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
