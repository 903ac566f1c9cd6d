// Basic types of the platform: integer widths, handles, message parameters.
//
// Integers keep their classic 32-bit widths so that records written to files
// (SWP, colours) have the same layout everywhere.  Message parameters and
// window words are pointer-sized, because on this platform they carry
// pointers (text chunks, window procedures).
#pragma once

#include <cstddef>
#include <cstdint>

typedef unsigned char BYTE;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef std::int16_t SHORT;
typedef std::uint16_t USHORT;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef ULONG BOOL;
typedef ULONG APIRET;
typedef void* PVOID;
typedef char* PSZ;
typedef const char* PCSZ;
typedef CHAR* PCHAR;
typedef BYTE* PBYTE;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef std::uintptr_t ULONG_PTR;  // a window word: wide enough for a pointer

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULLHANDLE
#define NULLHANDLE 0
#endif

typedef ULONG HFILE;
typedef HFILE* PHFILE;
typedef ULONG LHANDLE;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HWND;
typedef LHANDLE HPS;
typedef LHANDLE HPOINTER;
typedef LHANDLE HMODULE;
typedef LHANDLE HINI;
typedef HWND* PHWND;

typedef void* MPARAM;
typedef void* MRESULT;
typedef MRESULT (*PFNWP)(HWND, ULONG, MPARAM, MPARAM);

// Packing and unpacking message parameters.
inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMLONG(ULONG l) { return reinterpret_cast<MPARAM>(static_cast<ULONG_PTR>(l)); }
inline MPARAM MPFROMSHORT(USHORT s) { return reinterpret_cast<MPARAM>(static_cast<ULONG_PTR>(s)); }
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
    return reinterpret_cast<MPARAM>(static_cast<ULONG_PTR>(static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16)));
}
inline MPARAM MPFROMHWND(HWND h) { return MPFROMLONG(h); }
#define MPVOID (static_cast<MPARAM>(nullptr))
inline PVOID PVOIDFROMMP(MPARAM mp) { return mp; }
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(mp)); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) >> 16); }
inline UCHAR CHAR1FROMMP(MPARAM mp) { return static_cast<UCHAR>(LONGFROMMP(mp) & 0xFF); }
inline UCHAR CHAR3FROMMP(MPARAM mp) { return static_cast<UCHAR>((LONGFROMMP(mp) >> 16) & 0xFF); }
inline UCHAR CHAR4FROMMP(MPARAM mp) { return static_cast<UCHAR>(LONGFROMMP(mp) >> 24); }
inline HWND HWNDFROMMP(MPARAM mp) { return LONGFROMMP(mp); }
inline MRESULT MRFROMLONG(ULONG l) { return MPFROMLONG(l); }
inline MRESULT MRFROMP(const void* p) { return MPFROMP(p); }
inline MRESULT MRFROMSHORT(USHORT s) { return MPFROMSHORT(s); }
inline ULONG LONGFROMMR(MRESULT mr) { return LONGFROMMP(mr); }
inline USHORT SHORT1FROMMR(MRESULT mr) { return SHORT1FROMMP(mr); }
inline PVOID PVOIDFROMMR(MRESULT mr) { return mr; }

struct POINTL {
    LONG x;
    LONG y;
};
typedef POINTL* PPOINTL;

// A rectangle in window coordinates: origin at the bottom left, the top and
// right edges exclusive.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
typedef RECTL* PRECTL;

// A colour as three bytes: blue, green, red.
struct RGB {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
};
static_assert(sizeof(RGB) == 3);
