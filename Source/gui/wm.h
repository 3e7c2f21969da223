#pragma once
// The window manager: a tree of windows under the desktop, each with a
// callback that paints it and takes its touches, keys and notifications.
// Invalid parts are painted back to front by GUI_Exec into the frame, which
// reaches the panel only after the whole pass (an off-screen composition).

#include "gui/gui.h"

#include <cstdint>

using WM_HWIN = int;  // 0 = no window
using WM_HMEM = int;

inline constexpr WM_HWIN WM_HBKWIN = 1;  // the desktop

// Create flags.
inline constexpr std::uint32_t WM_CF_HIDE = 0;
inline constexpr std::uint32_t WM_CF_HASTRANS = 1u << 0;   // paints only part of its area
inline constexpr std::uint32_t WM_CF_SHOW = 1u << 1;
inline constexpr std::uint32_t WM_CF_MEMDEV = 1u << 2;     // drawn off-screen (always so here)
inline constexpr std::uint32_t WM_CF_STAYONTOP = 1u << 3;
inline constexpr std::uint32_t WM_CF_DISABLED = 1u << 4;
inline constexpr std::uint32_t WM_CF_NOFOCUS = 1u << 5;    // never takes the input focus

// Messages.
inline constexpr int WM_CREATE = 1;
inline constexpr int WM_DELETE = 2;
inline constexpr int WM_PAINT = 3;          // Data.p: the GUI_RECT being painted (window coordinates)
inline constexpr int WM_TOUCH = 4;          // Data.p: GUI_PID_STATE in window coordinates, or nullptr when the pointer left
inline constexpr int WM_NOTIFY_PARENT = 5;  // Data.v: notification; hWinSrc: the child
inline constexpr int WM_KEY = 6;            // Data.p: WM_KEY_INFO
inline constexpr int WM_SET_FOCUS = 7;      // Data.v: 1 gained, 0 lost
inline constexpr int WM_SIZE = 8;
inline constexpr int WM_MOVE = 9;
inline constexpr int WM_USER = 0x400;

// Notifications a widget sends to its parent.
inline constexpr int WM_NOTIFICATION_CLICKED = 1;
inline constexpr int WM_NOTIFICATION_RELEASED = 2;
inline constexpr int WM_NOTIFICATION_MOVED_OUT = 3;
inline constexpr int WM_NOTIFICATION_VALUE_CHANGED = 5;
inline constexpr int WM_NOTIFICATION_GOT_FOCUS = 6;
inline constexpr int WM_NOTIFICATION_LOST_FOCUS = 7;

struct WM_KEY_INFO {
    int Key;
    int PressedCnt;  // 0 released
};

struct WM_MESSAGE {
    int MsgId = 0;
    WM_HWIN hWin = 0;
    WM_HWIN hWinSrc = 0;
    union {
        const void* p;
        int v;
        GUI_COLOR Color;
    } Data{nullptr};
};

using WM_CALLBACK = void(WM_MESSAGE* msg);

// Creation and deletion. Positions of a child are relative to its parent.
WM_HWIN WM_CreateWindow(int x0, int y0, int xsize, int ysize, std::uint32_t style, WM_CALLBACK* cb,
                        int numExtraBytes);
WM_HWIN WM_CreateWindowAsChild(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t style,
                               WM_CALLBACK* cb, int numExtraBytes);
void WM_DeleteWindow(WM_HWIN win);
// Flags added to every window created afterwards; the previous ones.
std::uint32_t WM_SetCreateFlags(std::uint32_t flags);
int WM_IsWindow(WM_HWIN win);
int WM_GetNumWindows();

// Callbacks and messages.
WM_CALLBACK* WM_SetCallback(WM_HWIN win, WM_CALLBACK* cb);
WM_CALLBACK* WM_GetCallback(WM_HWIN win);
void WM_DefaultProc(WM_MESSAGE* msg);
void WM_SendMessage(WM_HWIN win, WM_MESSAGE* msg);
void WM_SendMessageNoPara(WM_HWIN win, int msgId);
void WM_SendToParent(WM_HWIN win, WM_MESSAGE* msg);
void WM_NotifyParent(WM_HWIN win, int notification);

// Drawing.
WM_HWIN WM_SelectWindow(WM_HWIN win);  // the previous one
WM_HWIN WM_GetActiveWindow();
void WM_InvalidateWindow(WM_HWIN win);
void WM_InvalidateRect(WM_HWIN win, const GUI_RECT* rect);  // window coordinates
void WM_InvalidateArea(const GUI_RECT* rect);                // screen coordinates
void WM_SetDesktopColor(GUI_COLOR color);
WM_HWIN WM_GetDesktopWindow();
int WM_Exec();

// State.
void WM_ShowWindow(WM_HWIN win);
void WM_HideWindow(WM_HWIN win);
int WM_IsVisible(WM_HWIN win);
void WM_EnableWindow(WM_HWIN win);
void WM_DisableWindow(WM_HWIN win);
int WM_IsEnabled(WM_HWIN win);
void WM_SetStayOnTop(WM_HWIN win, int onOff);
void WM_SetHasTrans(WM_HWIN win);
void WM_ClrHasTrans(WM_HWIN win);
void WM_BringToTop(WM_HWIN win);
// Touches reach only this window and its children until it is deleted.
void WM_MakeModal(WM_HWIN win);
// 0 when the window took the focus, 1 when it cannot.
int WM_SetFocus(WM_HWIN win);
WM_HWIN WM_GetFocusedWindow();
int WM_HasFocus(WM_HWIN win);

// Geometry.
int WM_GetWindowSizeX(WM_HWIN win);
int WM_GetWindowSizeY(WM_HWIN win);
int WM_GetWindowOrgX(WM_HWIN win);  // screen coordinates
int WM_GetWindowOrgY(WM_HWIN win);
void WM_GetWindowRect(WM_HWIN win, GUI_RECT* rect);  // screen coordinates
void WM_GetClientRect(WM_HWIN win, GUI_RECT* rect);  // (0, 0, xsize - 1, ysize - 1)
void WM_MoveTo(WM_HWIN win, int x, int y);           // relative to the parent
void WM_SetSize(WM_HWIN win, int xsize, int ysize);
void WM_SetWindowPos(WM_HWIN win, int x, int y, int xsize, int ysize);

// Tree and ids.
WM_HWIN WM_GetParent(WM_HWIN win);
WM_HWIN WM_GetFirstChild(WM_HWIN win);
WM_HWIN WM_GetNextSibling(WM_HWIN win);
WM_HWIN WM_GetDialogItem(WM_HWIN parent, int id);  // searches all descendants
int WM_GetId(WM_HWIN win);
void WM_SetId(WM_HWIN win, int id);

// The window's extra bytes; the number of bytes copied.
int WM_SetUserData(WM_HWIN win, const void* src, int size);
int WM_GetUserData(WM_HWIN win, void* dest, int size);
