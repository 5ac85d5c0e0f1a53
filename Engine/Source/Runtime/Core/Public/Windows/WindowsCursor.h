// The Windows mouse cursor: fourteen cursor handles, one per EMouseCursor value.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/ICursor.h"
#include "Win32User.h"

class FWindowsCursor : public ICursor
{
public:
    // Loads the cursor handles and shows the arrow.
    FWindowsCursor();
    // The handles, those loaded from files included, stay with the process.
    virtual ~FWindowsCursor() override;

    virtual FVector2D GetPosition() const override;
    virtual void SetPosition(int32 X, int32 Y) override;
    virtual void SetType(EMouseCursor::Type NewCursor) override;
    virtual EMouseCursor::Type GetType() const override { return CurrentType; }
    // Always 16 x 16.
    virtual void GetSize(int32& Width, int32& Height) const override;
    virtual void Show(bool bShow) override;
    virtual void Lock(const FPlatformRect* Bounds) override;

    HCURSOR GetCursorHandle(EMouseCursor::Type Cursor) const { return CursorHandles[Cursor]; }

private:
    EMouseCursor::Type CurrentType = EMouseCursor::Default;
    HCURSOR CursorHandles[EMouseCursor::TotalCursorCount];
};
