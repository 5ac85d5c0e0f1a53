// Modal dialogs over the headless window system, the text metrics of a memory device
// context, and hot keys.
//
// An ELF executable carries no resources, so dialog templates are registered at run time
// by id (Win32Compat::RegisterDialogTemplate). DialogBoxParamW creates the dialog and its
// controls as windows of the window system, sends WM_INITDIALOG and runs a modal loop on
// the calling thread until EndDialog. Control positions are kept as given (the window
// system does not offset children by their parent): a control's window rectangle is the
// rectangle in the dialog's client coordinates.
//
// There is no user. Once the dialog is initialised, the dialog answerer of the tests (if
// any) is called; when the queue then runs dry and the dialog is still open, the
// template's unattended control is pressed once, as a run without a user answers. Should
// that not end it either, the dialog ends with -1.
//
// Text metrics use one fixed default font: every character is 7 pixels wide and a line is
// 13 pixels high.
#pragma once

#include "Win32User.h"

typedef std::intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND Dialog, UINT Message, WPARAM WParam, LPARAM LParam);

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND    = 0x0111;
constexpr UINT WM_HOTKEY     = 0x0312;

// Notification code of WM_COMMAND (high word of wParam) for a pressed button.
constexpr WORD BN_CLICKED = 0;

// RegisterHotKey modifiers.
constexpr UINT MOD_ALT     = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT   = 0x0004;
constexpr UINT MOD_WIN     = 0x0008;

constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND    = 1421;
constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
constexpr DWORD ERROR_HOTKEY_NOT_REGISTERED   = 1419;

constexpr UINT GW_CHILD = 5;

struct SIZE
{
    LONG cx;
    LONG cy;
};
typedef SIZE* LPSIZE;

// Runs the dialog of template TemplateName (MAKEINTRESOURCEW(id)) modally and answers the
// code given to EndDialog; -1 when the template is unknown (ERROR_RESOURCE_NAME_NOT_FOUND)
// or the dialog cannot be made. InitParam is the lParam of WM_INITDIALOG.
INT_PTR DialogBoxParamW(HINSTANCE Instance, LPCWSTR TemplateName, HWND Parent, DLGPROC DialogProc, LPARAM InitParam);
// Ends the modal loop with Result once the current message is handled; the dialog is
// destroyed before DialogBoxParamW answers.
BOOL EndDialog(HWND Dialog, INT_PTR Result);
// The control of a dialog by id; null with ERROR_CONTROL_ID_NOT_FOUND.
HWND GetDlgItem(HWND Dialog, int ControlId);
int GetDlgCtrlID(HWND Control);
BOOL SetDlgItemTextW(HWND Dialog, int ControlId, LPCWSTR Text);
// GW_CHILD: a dialog's first control (template order); null for other windows or kinds.
HWND GetWindow(HWND Window, UINT Command);

// A memory context of the default font; DeleteDC releases it.
HDC CreateCompatibleDC(HDC DeviceContext);
BOOL DeleteDC(HDC DeviceContext);
// The extent of Count characters of Text in the default font (7 x 13 per character).
BOOL GetTextExtentPoint32W(HDC DeviceContext, LPCWSTR Text, int Count, LPSIZE Size);

// A key (with modifiers) that posts WM_HOTKEY (wParam Id, lParam MAKELPARAM(Modifiers,
// VirtualKey)) to Window. One registration per key and per (window, id) pair:
// ERROR_HOTKEY_ALREADY_REGISTERED otherwise.
BOOL RegisterHotKey(HWND Window, int Id, UINT Modifiers, UINT VirtualKey);
BOOL UnregisterHotKey(HWND Window, int Id);

namespace Win32Compat
{
    // One control of a dialog template. ClassName is "Button" or "Static" (or any
    // registered class); positions are dialog client pixels.
    struct FDialogControl
    {
        int Id;
        const WCHAR* ClassName;
        const WCHAR* Text;
        DWORD Style;
        int X;
        int Y;
        int Width;
        int Height;
    };

    struct FDialogTemplate
    {
        const WCHAR* Caption;
        DWORD Style;
        int Width;              // of the dialog's window rectangle; the dialog is centred
        int Height;             // on the primary monitor's work area
        const FDialogControl* Controls;
        int NumControls;
        int UnattendedControlId;    // pressed when nobody answers; 0: none
    };

    // Registers (or replaces) the template of id; the texts are copied.
    void RegisterDialogTemplate(WORD Id, const FDialogTemplate& Template);
    void UnregisterDialogTemplate(WORD Id);

    // Test hook: called once per dialog after WM_INITDIALOG, on the dialog's thread, before
    // the modal loop; it may inspect the dialog and press controls or hot keys. Null
    // removes it.
    typedef void (*FDialogAnswerer)(HWND Dialog, WORD TemplateId);
    void SetDialogAnswerer(FDialogAnswerer Answerer);
    // Posts WM_COMMAND (BN_CLICKED) of the control to the dialog; false when the dialog has
    // no such control.
    bool PressDialogControl(HWND Dialog, int ControlId);
    // Posts WM_HOTKEY to the window that registered the key; false when none did.
    bool PressHotKey(UINT Modifiers, UINT VirtualKey);
    // The registration of (Window, Id); false when there is none.
    bool GetHotKeyRegistration(HWND Window, int Id, UINT* Modifiers, UINT* VirtualKey);
    // Live hot-key registrations of every window.
    int GetHotKeyCount();
}
