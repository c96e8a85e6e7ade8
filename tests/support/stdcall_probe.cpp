// The stack probe of boundary_call.h, for 32-bit Windows (cdecl, so the probe itself
// never disturbs what it measures).
//
// double Stdcall_Probe(const void* routine, const void* args, unsigned arg_bytes,
//                         int returns_double, int32_t* moved)

#if defined(_WIN32) && !defined(_WIN64)

asm(R"(
    .text
    .globl  _Stdcall_Probe
    .def    _Stdcall_Probe; .scl 2; .type 32; .endef
_Stdcall_Probe:
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %esi
    pushl   %edi
    pushl   %ebx

    # Room for the arguments well below the saved registers, placed so that at the call
    # instruction esp is 4 modulo 16: aligned to 4 bytes, not to 8 or 16.
    movl    16(%ebp), %ecx
    movl    %esp, %eax
    subl    %ecx, %eax
    subl    $16, %eax
    andl    $-16, %eax
    addl    $4, %eax
    movl    %eax, %esp

    # ebx: the stack pointer as it was before the caller pushed the arguments.
    leal    (%esp,%ecx), %ebx

    movl    12(%ebp), %esi
    movl    %esp, %edi
    shrl    $2, %ecx
    cld
    rep movsl

    call    *8(%ebp)

    movl    %esp, %eax
    subl    %ebx, %eax
    movl    24(%ebp), %edx
    movl    %eax, (%edx)

    cmpl    $0, 20(%ebp)
    jne     1f
    fldz                        # a routine with no result leaves st(0) empty
1:
    leal    -12(%ebp), %esp
    popl    %ebx
    popl    %edi
    popl    %esi
    popl    %ebp
    ret
)");

#endif
