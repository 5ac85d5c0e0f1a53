#include "UObject/Stack.h"

namespace RpcValidationFailure
{
    // Game thread only, like every remote call.
    static const TCHAR* GReason = nullptr;

    void Set(const TCHAR* Reason) { GReason = Reason; }
    void Clear() { GReason = nullptr; }
    const TCHAR* Get() { return GReason; }
}
