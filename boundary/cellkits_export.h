/* Export rules shared by every cellkits library.
 *
 * Every exported routine is written in a library's exports file as
 *
 *     CK_API double CK_CALL calculate_sum(double a, double b);
 *
 * and its name is listed in the library's exports.txt, from which the build generates the
 * Windows .def file and the ELF version script. */
#ifndef CELLKITS_EXPORT_H
#define CELLKITS_EXPORT_H

/* CK_CALL: the calling convention of every export.
 *
 * 32-bit Windows: stdcall. Arguments are pushed right to left and the called routine removes
 * them from the stack; a double result comes back in the x87 register st(0). A VBA Declare
 * requires exactly this: it compares the stack pointer after the call and raises "Bad DLL
 * calling convention" when it moved.
 * 64-bit Windows and ELF: the platform's single C convention (stdcall does not exist there). */
#if defined(_WIN32) && !defined(_WIN64)
#  define CK_CALL __stdcall
#else
#  define CK_CALL
#endif

/* CK_VISIBLE: what puts a routine into the export table.
 *
 * Windows: nothing. The generated .def exports the undecorated names; __declspec(dllexport)
 * would make a 32-bit DLL export the decorated twin name@N as well.
 * ELF: all code is compiled with hidden visibility; only the exports are made default. */
#if defined(_WIN32)
#  define CK_VISIBLE
#else
#  define CK_VISIBLE __attribute__((visibility("default")))
#endif

/* CK_API: C linkage, so that the name in the export table is the name in the source. */
#ifdef __cplusplus
#  define CK_API extern "C" CK_VISIBLE
#else
#  define CK_API CK_VISIBLE
#endif

#endif /* CELLKITS_EXPORT_H */
