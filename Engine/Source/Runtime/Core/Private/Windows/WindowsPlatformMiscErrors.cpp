/*
 * Writes the system's message text for an error code into the caller's buffer, using the thread's
 * last error when the code is zero, and cuts the text at the first line break.
 */
#include "Windows/WindowsPlatformMisc.h"

#include "Win32Dialogs.h"

const TCHAR* FWindowsPlatformMisc::GetSystemErrorText(TCHAR* Buffer, int32 BufferCount, int32 Code)
{
    if (Buffer == nullptr || BufferCount <= 0)
    {
        return Buffer;
    }
    Buffer[0] = 0;
    const DWORD ErrorCode = Code != 0 ? static_cast<DWORD>(Code) : GetLastError();
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ErrorCode, 0,
        Buffer, static_cast<DWORD>(BufferCount), nullptr);
    for (TCHAR* At = Buffer; *At; ++At)
    {
        if (*At == '\r' || *At == '\n')
        {
            *At = 0;
            break;
        }
    }
    return Buffer;
}
