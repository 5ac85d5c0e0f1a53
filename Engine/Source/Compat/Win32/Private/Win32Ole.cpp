// Drop-target registration, storage media, and the data object of simulated drags.
#include "Win32UserInternal.h"

#include <atomic>
#include <cstring>

using namespace Win32Compat;

namespace
{
    // Copies Size bytes into a new movable global block. It returns null when the allocation
    // fails, and GetData turns that null into E_OUTOFMEMORY.
    HGLOBAL BlockOf(const void* Data, SIZE_T Size)
    {
        HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, Size);
        if (Memory)
        {
            std::memcpy(GlobalLock(Memory), Data, Size);
            GlobalUnlock(Memory);
        }
        return Memory;
    }

    // Serves the simulated drag's text and file names, always through HGLOBAL storage. The
    // reference count starts at 1, so the creator owns the first reference.
    class FDragDataObject final : public IDataObject
    {
    public:
        // Copies the drag's text and file names into member strings, so the simulation's buffers
        // need not outlive this object. Text formats are offered only when Text is non-null. A
        // null FileNames or a FileCount of zero or less gives no file list.
        explicit FDragDataObject(const FDragSimulation& Drag)
        {
            if (Drag.Text)
            {
                Text = Drag.Text;
                bUnicode = (Drag.TextFormats & DragUnicodeText) != 0;
                bAnsi = (Drag.TextFormats & DragAnsiText) != 0;
            }
            for (int Index = 0; Drag.FileNames && Index < Drag.FileCount; ++Index)
            {
                Files.push_back(Drag.FileNames[Index]);
            }
            bFiles = !Files.empty();
            bAnsiFiles = Drag.bAnsiFileNames;
        }

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
        {
            if (!Object)
            {
                return E_POINTER;
            }
            // Only IUnknown and IDataObject are answered, and both get the same pointer. Each
            // success adds a reference that the caller must release.
            if (Riid == IID_IUnknown || Riid == IID_IDataObject)
            {
                *Object = static_cast<IDataObject*>(this);
                AddRef();
                return S_OK;
            }
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++References); }
        // Deletes the object when the count reaches zero. The destructor is private, so Release is
        // the only way to destroy it.
        ULONG STDMETHODCALLTYPE Release() override
        {
            const int Remaining = --References;
            if (Remaining == 0)
            {
                delete this;
            }
            return static_cast<ULONG>(Remaining);
        }

        // The checks run in a fixed order: the aspect, then the medium type, then the format. A
        // request for a format that is not offered therefore reports DV_E_FORMATETC only after it
        // has passed the first two checks.
        HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* Format) override
        {
            if (!Format)
            {
                return E_INVALIDARG;
            }
            if (Format->dwAspect != DVASPECT_CONTENT)
            {
                return DV_E_FORMATETC;
            }
            if (!(Format->tymed & TYMED_HGLOBAL))
            {
                return DV_E_TYMED;
            }
            return Offers(Format->cfFormat) ? S_OK : DV_E_FORMATETC;
        }

        // The returned block belongs to the caller. pUnkForRelease is null, so ReleaseStgMedium
        // frees the block with GlobalFree.
        HRESULT STDMETHODCALLTYPE GetData(FORMATETC* Format, STGMEDIUM* Medium) override
        {
            if (!Medium)
            {
                return E_INVALIDARG;
            }
            const HRESULT Query = QueryGetData(Format);
            if (Query != S_OK)
            {
                return Query;
            }
            Medium->tymed = TYMED_HGLOBAL;
            Medium->pUnkForRelease = nullptr;
            Medium->hGlobal = MakeBlock(Format->cfFormat);
            return Medium->hGlobal ? S_OK : E_OUTOFMEMORY;
        }

        HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
        // Format enumeration is not supported. Consumers must ask for CF_UNICODETEXT, CF_TEXT or
        // CF_HDROP by name through QueryGetData or GetData.
        HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    private:
        ~FDragDataObject() = default;

        bool Offers(CLIPFORMAT Format) const
        {
            return (Format == CF_UNICODETEXT && bUnicode) || (Format == CF_TEXT && bAnsi) || (Format == CF_HDROP && bFiles);
        }

        // Keeps each unit below 128 and writes '?' for any other unit. For example, u"aé" becomes
        // "a?".
        static void AppendNarrow(std::string& Out, const std::u16string& Text)
        {
            for (char16_t Character : Text)
            {
                Out += Character < 128 ? static_cast<char>(Character) : '?';
            }
        }

        // Runs only after Offers has accepted the format, so any format that is not text here must
        // be CF_HDROP.
        HGLOBAL MakeBlock(CLIPFORMAT Format) const
        {
            if (Format == CF_UNICODETEXT)
            {
                // The size counts the terminating null: three characters give (3 + 1) *
                // sizeof(WCHAR) bytes.
                return BlockOf(Text.c_str(), (Text.size() + 1) * sizeof(WCHAR));
            }
            if (Format == CF_TEXT)
            {
                std::string Narrow;
                AppendNarrow(Narrow, Text);
                return BlockOf(Narrow.c_str(), Narrow.size() + 1);
            }
            // Builds the DROPFILES layout: the header, then each name with its own null, then one
            // extra null that ends the list. For wide names "a" and "b" the bytes after the header
            // are 'a',0,'b',0,0, each a 2-byte unit.
            std::string Block(sizeof(DROPFILES), '\0');
            DROPFILES Header{};
            // pFiles is the byte offset of the first name, measured from the start of the block,
            // which is just past the header.
            Header.pFiles = sizeof(DROPFILES);
            Header.fWide = bAnsiFiles ? FALSE : TRUE;
            std::memcpy(Block.data(), &Header, sizeof(Header));
            for (const std::u16string& File : Files)
            {
                if (bAnsiFiles)
                {
                    AppendNarrow(Block, File);
                    Block += '\0';
                }
                else
                {
                    Block.append(reinterpret_cast<const char*>(File.c_str()), (File.size() + 1) * sizeof(WCHAR));
                }
            }
            // This is the list-ending null. It is one byte for narrow names and one WCHAR for wide
            // names.
            Block.append(bAnsiFiles ? 1 : sizeof(WCHAR), '\0');
            return BlockOf(Block.data(), Block.size());
        }

        std::atomic<int> References{ 1 };
        std::u16string Text;
        std::vector<std::u16string> Files;
        bool bUnicode = false;
        bool bAnsi = false;
        bool bFiles = false;
        bool bAnsiFiles = false;
    };
}

namespace Win32Compat
{
    // Drops the reference that each registered target holds, leaving every window unregistered.
    void ResetDropTargets()
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        for (auto& [Handle, Record] : State.Windows)
        {
            if (Record->DropTarget)
            {
                Record->DropTarget->Release();
                Record->DropTarget = nullptr;
            }
        }
    }

    IDataObject* CreateDragDataObject(const FDragSimulation& Drag)
    {
        return new FDragDataObject(Drag);
    }

    // Returns false when the window is unknown or has no target, and leaves Result untouched in
    // that case. The target gets its own reference under the lock. The callbacks then run after
    // the lock is dropped, and that reference keeps the target alive even if it is revoked
    // meanwhile.
    bool SimulateDrag(HWND Window, const FDragSimulation& Drag, FDragSimulationResult* Result)
    {
        IDropTarget* Target = nullptr;
        {
            FUserState& State = UserState();
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record || !Record->DropTarget)
            {
                return false;
            }
            Target = Record->DropTarget;
            Target->AddRef();
        }
        IDataObject* Data = CreateDragDataObject(Drag);
        FDragSimulationResult Out{};
        Out.EnterEffect = Drag.AllowedEffects;
        // Each callback starts from AllowedEffects, so one step's effect change does not carry
        // into the next. The calls run in order: DragEnter, DragOver, then either Drop or
        // DragLeave.
        Out.EnterResult = Target->DragEnter(Data, Drag.KeyState, Drag.Point, &Out.EnterEffect);
        Out.OverEffect = Drag.AllowedEffects;
        Out.OverResult = Target->DragOver(Drag.KeyState, Drag.Point, &Out.OverEffect);
        if (Drag.bDrop)
        {
            Out.DropEffect = Drag.AllowedEffects;
            Out.EndResult = Target->Drop(Data, Drag.KeyState, Drag.Point, &Out.DropEffect);
        }
        else
        {
            Out.DropEffect = DROPEFFECT_NONE;
            Out.EndResult = Target->DragLeave();
        }
        // Releases the creation reference. The data object survives only if the target kept one of
        // its own.
        Data->Release();
        Target->Release();
        if (Result)
        {
            *Result = Out;
        }
        return true;
    }
}

// Allows one target per window and keeps its own reference until RevokeDragDrop or
// ResetDropTargets.
HRESULT RegisterDragDrop(HWND Window, LPDROPTARGET Target)
{
    if (!Target)
    {
        return E_INVALIDARG;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record)
    {
        return DRAGDROP_E_INVALIDHWND;
    }
    if (Record->DropTarget)
    {
        return DRAGDROP_E_ALREADYREGISTERED;
    }
    Target->AddRef();
    Record->DropTarget = Target;
    return S_OK;
}

// The record is cleared under the lock, but the final Release runs after the lock is dropped.
HRESULT RevokeDragDrop(HWND Window)
{
    IDropTarget* Target = nullptr;
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            return DRAGDROP_E_INVALIDHWND;
        }
        if (!Record->DropTarget)
        {
            return DRAGDROP_E_NOTREGISTERED;
        }
        Target = Record->DropTarget;
        Record->DropTarget = nullptr;
    }
    Target->Release();
    return S_OK;
}

// When pUnkForRelease is set, that object is released instead of the block being freed. Either
// way, the medium is left empty.
void ReleaseStgMedium(STGMEDIUM* Medium)
{
    if (!Medium)
    {
        return;
    }
    if (Medium->pUnkForRelease)
    {
        Medium->pUnkForRelease->Release();
    }
    else if (Medium->tymed == TYMED_HGLOBAL && Medium->hGlobal)
    {
        GlobalFree(Medium->hGlobal);
    }
    Medium->tymed = TYMED_NULL;
    Medium->hGlobal = nullptr;
    Medium->pUnkForRelease = nullptr;
}
