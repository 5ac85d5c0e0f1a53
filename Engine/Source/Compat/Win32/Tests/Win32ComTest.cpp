/*
 * Tests the COM layer: per-thread initialisation counting, creation of objects only from classes
 * registered with a factory and only on an initialised thread, GUID text and BSTR allocation.
 * FTestCounter is a reference-counted IUnknown whose constructor and destructor keep
 * GLiveCounters, so the tests can see whether a creation that fails or is released frees its
 * object. CreateTestCounter is the factory handed to RegisterComClass.
 */
#include "Win32Com.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // {6A1E0F2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B}
    constexpr CLSID CLSID_TestCounter = { 0x6A1E0F2B, 0x3C4D, 0x4E5F, { 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B } };
    // {11111111-2222-3333-4444-555555555555}
    constexpr IID IID_ITestCounter = { 0x11111111, 0x2222, 0x3333, { 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55 } };

    // Number of FTestCounter objects alive; tests compare it to 0 to show that failed creations
    // and final releases delete the object.
    int GLiveCounters = 0;

    struct FTestCounter final : IUnknown
    {
        // Starts at 1 for the creator's reference, so a new object needs one Release to be
        // deleted.
        ULONG Count = 1;
        FTestCounter() { ++GLiveCounters; }
        ~FTestCounter() { --GLiveCounters; }
        HRESULT QueryInterface(REFIID Riid, void** Object) override
        {
            // Only these two interfaces are answered; any other IID, such as IID_Other below,
            // clears the out pointer and gives E_NOINTERFACE without touching Count.
            if (Riid == IID_IUnknown || Riid == IID_ITestCounter)
            {
                *Object = this;
                AddRef();
                return S_OK;
            }
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return ++Count; }
        ULONG Release() override
        {
            // Release answers the remaining count: 0 means the object was deleted, which the check
            // on the created counter relies on.
            const ULONG Left = --Count;
            if (Left == 0)
            {
                delete this;
            }
            return Left;
        }
    };

    // The QueryInterface reference is added to the creator's, then the creator's is dropped. On
    // success the caller holds the only reference (Count 1); on failure Count goes 1 to 0 and the
    // object is deleted, so nothing leaks.
    HRESULT CreateTestCounter(REFIID Riid, void** Object)
    {
        FTestCounter* Counter = new FTestCounter();
        const HRESULT Result = Counter->QueryInterface(Riid, Object);
        Counter->Release();
        return Result;
    }
}

TEST(Win32Com, InitialisationIsCountedPerThread)
{
    const int Before = Win32Compat::GetComInitCount();
    const HRESULT First = CoInitialize(nullptr);
    // Before may be nonzero when the thread is still initialised from elsewhere; only the first
    // call on the thread answers S_OK, any later one S_FALSE, and both are counted.
    EXPECT_EQ(First, Before == 0 ? S_OK : S_FALSE);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(Win32Compat::GetComInitCount(), Before + 2);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(Win32Compat::GetComInitCount(), Before);
}

TEST(Win32Com, CreatesOnlyRegisteredClassesOnInitialisedThreads)
{
    void* Object = reinterpret_cast<void*>(1);
    // CO_E_NOTINITIALIZED can only be checked when the thread has no initialisation left over;
    // Object starts non-null so the check sees it cleared.
    if (Win32Compat::GetComInitCount() == 0)
    {
        EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &Object), CO_E_NOTINITIALIZED);
        EXPECT_EQ(Object, nullptr);
    }
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));

    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &Object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(Object, nullptr);

    Win32Compat::RegisterComClass(CLSID_TestCounter, &CreateTestCounter);
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter, &Object), S_OK);
    ASSERT_NE(Object, nullptr);
    EXPECT_EQ(GLiveCounters, 1);
    // The test holds the only reference, so this Release answers 0 and deletes the object.
    EXPECT_EQ(static_cast<IUnknown*>(Object)->Release(), 0u);
    EXPECT_EQ(GLiveCounters, 0);

    // An interface the class lacks fails and leaks nothing.
    constexpr IID IID_Other = { 0x1, 0x2, 0x3, { 4, 5, 6, 7, 8, 9, 10, 11 } };
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_Other, &Object), E_NOINTERFACE);
    EXPECT_EQ(Object, nullptr);
    EXPECT_EQ(GLiveCounters, 0);

    // A non-null outer asks for aggregation, which is refused with CLASS_E_NOAGGREGATION and a
    // cleared Object; the outer is then released by the test.
    FTestCounter* Outer = new FTestCounter();
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, Outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &Object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(Object, nullptr);
    Outer->Release();

    // Registering a null factory removes the class again, so creation reports it as not
    // registered.
    Win32Compat::RegisterComClass(CLSID_TestCounter, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &Object), REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

TEST(Win32Com, GuidTextAndStrings)
{
    WCHAR Buffer[39];
    // The braced text is 38 characters plus a terminator, so a 38-character buffer gives 0, while
    // 39 succeeds and answers 39, terminator included.
    EXPECT_EQ(StringFromGUID2(CLSID_TestCounter, Buffer, 38), 0);
    ASSERT_EQ(StringFromGUID2(CLSID_TestCounter, Buffer, 39), 39);
    EXPECT_EQ(std::u16string(Buffer), u"{6A1E0F2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B}");

    BSTR Text = SysAllocString(u"Play");
    ASSERT_NE(Text, nullptr);
    EXPECT_EQ(SysStringLen(Text), 4u);
    EXPECT_EQ(std::u16string(Text), u"Play");
    SysFreeString(Text);
    // Freeing null is accepted.
    SysFreeString(nullptr);
}
