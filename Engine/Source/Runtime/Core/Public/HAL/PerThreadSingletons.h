// One instance of a type per thread, made on first use on that thread and kept in a TLS
// slot. An instance of a thread made through FPlatformThread::Create is destroyed with that
// thread object; one of another thread started directly is destroyed when that thread ends;
// the process's first thread and the game thread keep theirs to the end.
#pragma once

#include "CoreTypes.h"

struct FPerThreadSingletons
{
    // Makes the calling thread's instance; may answer null.
    typedef void* (*FFactory)();
    typedef void (*FDestroy)(void* Instance);

    // The calling thread's instance. TlsSlotWord is the type's slot index, 0 until first use.
    // The factory runs on the calling thread; a null instance is not kept, so the next call
    // tries again.
    static void* Get(FFactory Factory, FDestroy Destroy, uint32* TlsSlotWord);
};

// Typed form: T needs a static T* Create() and is destroyed with delete.
template <typename T>
struct TPerThreadSingleton
{
    static T* Get()
    {
        static uint32 TlsSlot = 0;
        return static_cast<T*>(FPerThreadSingletons::Get(&MakeInstance, &DestroyInstance, &TlsSlot));
    }

private:
    static void* MakeInstance() { return T::Create(); }
    static void DestroyInstance(void* Instance) { delete static_cast<T*>(Instance); }
};
