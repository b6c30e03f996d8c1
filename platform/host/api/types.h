// Basic Win32 types, handles and records of the host layer, with the platform's sizes:
// WCHAR is a 16-bit code unit and LONG/DWORD are 32 bits even where long is 64.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define CONST const

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits, so a pointer does not fit on a 64-bit host; use DWORD_PTR, which is as wide as
// a pointer despite its name.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
// A type distinct from wchar_t, so an L"..." literal does not convert to it; write literals with
// TEXT.
typedef char16_t WCHAR;
typedef WCHAR TCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* LPLONG;
typedef INT* LPINT;
typedef BOOL* LPBOOL;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef WCHAR* LPTSTR;
typedef const WCHAR* LPCTSTR;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed on purpose: the top bit marks failure, which is why SUCCEEDED and FAILED only look at the
// sign.
typedef LONG HRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef WORD LANGID;
typedef DWORD REGSAM;

// Declares a pointer to a struct that is left undefined here: HWND becomes struct HWND__*. Each
// handle kind is thus its own type, and passing an HDC where an HWND is wanted does not compile.
#define TARVEL_DECLARE_HANDLE(name) \
    struct name##__;                \
    typedef struct name##__* name

typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
TARVEL_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
TARVEL_DECLARE_HANDLE(HWND);
TARVEL_DECLARE_HANDLE(HDC);
TARVEL_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
TARVEL_DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
TARVEL_DECLARE_HANDLE(HMENU);
TARVEL_DECLARE_HANDLE(HBITMAP);
TARVEL_DECLARE_HANDLE(HFONT);
TARVEL_DECLARE_HANDLE(HBRUSH);
TARVEL_DECLARE_HANDLE(HPEN);
TARVEL_DECLARE_HANDLE(HRGN);
// Untyped so that SelectObject and DeleteObject accept pens, brushes, fonts and bitmaps alike; a
// result needs a cast back to its own handle type.
typedef void* HGDIOBJ;

typedef intptr_t (*FARPROC)();

#ifndef NULL
#  define NULL 0
#endif
// A BOOL may hold any nonzero value for true, so test it directly instead of comparing it with
// TRUE.
#define TRUE 1
#define FALSE 0
// Includes the terminator: the longest path that fits such a buffer is 259 units.
#define MAX_PATH 260
// All bits set, not null, so a null check misses a failed CreateFileW.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// Pastes u onto the literal, giving u"..." or u'...'. The paste happens before expansion, so a
// macro name as argument would become one new identifier.
#define TEXT(s) u##s
#define _T(s) u##s

// The halves come out unsigned: 0xFFFB from a packed -5 reads as 65531. Cast to SHORT where a
// coordinate can be negative.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | (((WORD)((BYTE)(b))) << 8)))
// The first argument is the low half: MAKELONG(2, 1) is 0x00010002.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | (((DWORD)((WORD)(b))) << 16)))
// The DWORD step stops sign extension: a high word of 0xFFFF gives 0xFFFF0000 with the upper 32
// bits clear on a 64-bit host.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// Carries a 16-bit number in a pointer's place; it points to no text and must not be read through.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// Red is lowest: RGB(255, 128, 0) is 0x000080FF. Each part is cut to 8 bits, so 256 becomes 0
// rather than 255.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
#define GetGValue(c) (LOBYTE(((WORD)(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))

// HRESULT and error codes, with the platform's values.
#define S_OK ((HRESULT)0)
// Counts as success: SUCCEEDED(S_FALSE) is true, so compare with S_OK where the difference
// matters.
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Wraps an error code as a failure: 2 becomes 0x80070002. Zero stays S_OK and a value already
// negative passes unchanged. The argument is evaluated more than once, so give it no side effects.
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x) & 0x0000FFFF) | (7 << 16) | 0x80000000)))

#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
// Wrapped by HRESULT_FROM_WIN32 this is E_OUTOFMEMORY (14 is 0xE); ERROR_NOT_ENOUGH_MEMORY gives
// 0x80070008, a different value.
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// right and bottom lie just outside, so the width is right - left: 10 to 30 covers 20 pixels.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT, *PRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT, *PPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;

// One 64-bit count of 100-nanosecond steps in two halves; join them as high << 32 | low before
// doing arithmetic.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// The fixed widths add up to 16 bytes with no padding, so two values can be compared byte by byte.
typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
