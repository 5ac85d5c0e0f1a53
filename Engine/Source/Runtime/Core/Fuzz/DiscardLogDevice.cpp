// Linked into every fuzzer: a device that discards every line is attached to the global log
// before the first input, so the log writes lines through instead of holding them back.
#include "Misc/LogRedirector.h"

#include <new>

namespace
{
    class FDiscardLogDevice final : public FOutputDevice
    {
    public:
        virtual void Write(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
        virtual bool IsUsableFromAnyThread() const override { return true; }
    };

    struct FAttachDiscardLogDevice
    {
        FAttachDiscardLogDevice()
        {
            // Never destroyed: the log may still write to it while statics are torn down.
            alignas(FDiscardLogDevice) static unsigned char Storage[sizeof(FDiscardLogDevice)];
            GLogRedirector->AddDevice(new (Storage) FDiscardLogDevice());
        }
    } GAttachDiscardLogDevice;
}
