// Tests of named mutexes: existence follows the open handles of every process, ownership
// follows the creating thread, and a process that dies without closing frees the name.
#include "Win32Mutex.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // A name no other test or test run uses.
    std::u16string UniqueMutexName(const char* Tag)
    {
        static int Counter = 0;
        const std::string Text = std::string("VtMutexTest-") + Tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++Counter);
        return std::u16string(Text.begin(), Text.end());
    }
}

TEST(Win32Mutex, ExistsWhileAnyHandleIsOpen)
{
    const std::u16string Name = UniqueMutexName("exists");
    HANDLE First = CreateMutexW(nullptr, TRUE, Name.c_str());
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    HANDLE Second = CreateMutexW(nullptr, TRUE, Name.c_str());
    ASSERT_NE(Second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Opening an existing mutex gives no ownership, even when asked for.
    EXPECT_FALSE(ReleaseMutex(Second));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(First));
    EXPECT_FALSE(ReleaseMutex(First)) << "ownership was given up already";
    EXPECT_TRUE(CloseHandle(First));
    // The second handle still keeps the mutex in existence.
    HANDLE Third = CreateMutexW(nullptr, FALSE, Name.c_str());
    ASSERT_NE(Third, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(Second));
    EXPECT_TRUE(CloseHandle(Third));

    HANDLE Fresh = CreateMutexW(nullptr, FALSE, Name.c_str());
    ASSERT_NE(Fresh, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Created without initial ownership: nobody owns it.
    EXPECT_FALSE(ReleaseMutex(Fresh));
    CloseHandle(Fresh);
}

TEST(Win32Mutex, OwnershipIsRecursiveAndWaitable)
{
    const std::u16string Name = UniqueMutexName("owner");
    HANDLE Mutex = CreateMutexW(nullptr, TRUE, Name.c_str());
    ASSERT_NE(Mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(Mutex, 0), WAIT_OBJECT_0) << "the owner takes it again";
    EXPECT_TRUE(ReleaseMutex(Mutex));
    EXPECT_TRUE(ReleaseMutex(Mutex));
    EXPECT_FALSE(ReleaseMutex(Mutex));
    CloseHandle(Mutex);
}

TEST(Win32Mutex, RefusesUnnamedAndAttributes)
{
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, u""), nullptr);
    EXPECT_FALSE(ReleaseMutex(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Win32Mutex, NamesStayInsideTheRuntimeFolder)
{
    // Separators and dots become underscores, so these two names are one lock file and never a
    // path outside the folder.
    HANDLE A = CreateMutexW(nullptr, TRUE, u"../VtMutexTest/x");
    ASSERT_NE(A, nullptr);
    HANDLE B = CreateMutexW(nullptr, TRUE, u"___VtMutexTest_x");
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(B);
    CloseHandle(A);
}

TEST(Win32Mutex, AnotherProcessSeesItAndItsDeathFreesIt)
{
    const std::u16string Name = UniqueMutexName("process");
    int ToParent[2];
    int ToChild[2];
    ASSERT_EQ(pipe(ToParent), 0);
    ASSERT_EQ(pipe(ToChild), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0)
    {
        HANDLE Held = CreateMutexW(nullptr, TRUE, Name.c_str());
        const char Status = Held != nullptr && GetLastError() == ERROR_SUCCESS ? 'c' : 'x';
        [[maybe_unused]] ssize_t Written = write(ToParent[1], &Status, 1);
        char Go;
        [[maybe_unused]] ssize_t Read = read(ToChild[0], &Go, 1);
        // Dies holding the handle: only the kernel can let go of the lock.
        _exit(0);
    }
    char Status = 0;
    ASSERT_EQ(read(ToParent[0], &Status, 1), 1);
    ASSERT_EQ(Status, 'c');

    HANDLE WhileAlive = CreateMutexW(nullptr, TRUE, Name.c_str());
    ASSERT_NE(WhileAlive, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(WhileAlive);

    ASSERT_EQ(write(ToChild[1], "g", 1), 1);
    int ExitStatus = 0;
    ASSERT_EQ(waitpid(Child, &ExitStatus, 0), Child);
    HANDLE AfterDeath = CreateMutexW(nullptr, TRUE, Name.c_str());
    ASSERT_NE(AfterDeath, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(AfterDeath);
    for (int File : { ToParent[0], ToParent[1], ToChild[0], ToChild[1] })
    {
        close(File);
    }
}
