/* Context switch for fibers (System V x86-64).
 *
 * Saved-register buffer, 8-byte words:
 *   0 rip   1 rsp   2 rbx   3 rbp   4 r12   5 r13   6 r14   7 r15
 *   8 mxcsr (low 32 bits) and x87 control word (bits 32-47)
 * The rest of the buffer is reserved and stays zero.
 */
    .text

/* void fiber_ctx_switch(uint64_t* save, const uint64_t* load) */
    .globl fiber_ctx_switch
    .type fiber_ctx_switch, @function
fiber_ctx_switch:
    movq (%rsp), %rax
    leaq 8(%rsp), %rcx
    movq %rax, 0(%rdi)
    movq %rcx, 8(%rdi)
    movq %rbx, 16(%rdi)
    movq %rbp, 24(%rdi)
    movq %r12, 32(%rdi)
    movq %r13, 40(%rdi)
    movq %r14, 48(%rdi)
    movq %r15, 56(%rdi)
    stmxcsr 64(%rdi)
    fnstcw 68(%rdi)

    movq 8(%rsi), %rsp
    movq 16(%rsi), %rbx
    movq 24(%rsi), %rbp
    movq 32(%rsi), %r12
    movq 40(%rsi), %r13
    movq 48(%rsi), %r14
    movq 56(%rsi), %r15
    ldmxcsr 64(%rsi)
    fldcw 68(%rsi)
    jmp *0(%rsi)
    .size fiber_ctx_switch, .-fiber_ctx_switch

/* First instruction of a fresh fiber: r12 holds the coroutine argument; the
 * dummy return address below the stack top stays the apparent caller. */
    .globl fiber_ctx_trampoline
    .type fiber_ctx_trampoline, @function
fiber_ctx_trampoline:
    movq %r12, %rdi
    jmp fiber_ctx_main
    .size fiber_ctx_trampoline, .-fiber_ctx_trampoline

    .section .note.GNU-stack,"",@progbits
