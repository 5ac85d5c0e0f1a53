// Thread-local slots are pthread keys: a freed and re-allocated slot reads null on every thread.
#include "Win32Kernel.h"

#include <pthread.h>

DWORD TlsAlloc()
{
    pthread_key_t Key;
    if (pthread_key_create(&Key, nullptr) != 0)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return TLS_OUT_OF_INDEXES;
    }
    return static_cast<DWORD>(Key);
}

BOOL TlsFree(DWORD TlsIndex)
{
    if (TlsIndex == TLS_OUT_OF_INDEXES || pthread_key_delete(static_cast<pthread_key_t>(TlsIndex)) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

LPVOID TlsGetValue(DWORD TlsIndex)
{
    // Success clears the last error, so that a null value can be told from a failure.
    SetLastError(ERROR_SUCCESS);
    return pthread_getspecific(static_cast<pthread_key_t>(TlsIndex));
}

BOOL TlsSetValue(DWORD TlsIndex, LPVOID TlsValue)
{
    if (TlsIndex == TLS_OUT_OF_INDEXES || pthread_setspecific(static_cast<pthread_key_t>(TlsIndex), TlsValue) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
