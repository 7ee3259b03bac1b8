#pragma once
// The instruction set as one list, expanded by Opcodes.h into the OP_
// constants and the opcode table. Each row: opcode byte, name, fixed stack
// effect, can-throw, operand formats in encoding order (OperandFormat names).

#define QX_FOR_EACH_INSTRUCTION(X)                                      \
    X(0x01, bkpt, 0, 0, ())                                             \
    X(0x02, nop, 0, 0, ())                                              \
    X(0x03, throw, -1, 1, ())                                           \
    X(0x04, getsuper, 0, 1, (MultinameIndex))                           \
    X(0x05, setsuper, -2, 1, (MultinameIndex))                          \
    X(0x06, dxns, 0, 1, (StringIndex))                                  \
    X(0x07, dxnslate, -1, 1, ())                                        \
    X(0x08, kill, 0, 0, (Local))                                        \
    X(0x09, label, 0, 0, ())                                            \
    X(0x0C, ifnlt, -2, 1, (BranchOffset))                               \
    X(0x0D, ifnle, -2, 1, (BranchOffset))                               \
    X(0x0E, ifngt, -2, 1, (BranchOffset))                               \
    X(0x0F, ifnge, -2, 1, (BranchOffset))                               \
    X(0x10, jump, 0, 0, (BranchOffset))                                 \
    X(0x11, iftrue, -1, 0, (BranchOffset))                              \
    X(0x12, iffalse, -1, 0, (BranchOffset))                             \
    X(0x13, ifeq, -2, 1, (BranchOffset))                                \
    X(0x14, ifne, -2, 1, (BranchOffset))                                \
    X(0x15, iflt, -2, 1, (BranchOffset))                                \
    X(0x16, ifle, -2, 1, (BranchOffset))                                \
    X(0x17, ifgt, -2, 1, (BranchOffset))                                \
    X(0x18, ifge, -2, 1, (BranchOffset))                                \
    X(0x19, ifstricteq, -2, 0, (BranchOffset))                          \
    X(0x1A, ifstrictne, -2, 0, (BranchOffset))                          \
    X(0x1B, lookupswitch, -1, 0, (BranchOffset, CaseCount))             \
    X(0x1C, pushwith, -1, 1, ())                                        \
    X(0x1D, popscope, 0, 0, ())                                         \
    X(0x1E, nextname, -1, 1, ())                                        \
    X(0x1F, hasnext, -1, 1, ())                                         \
    X(0x20, pushnull, 1, 0, ())                                         \
    X(0x21, pushundefined, 1, 0, ())                                    \
    X(0x23, nextvalue, -1, 1, ())                                       \
    X(0x24, pushbyte, 1, 0, (SignedByte))                               \
    X(0x25, pushshort, 1, 0, (U30))                                     \
    X(0x26, pushtrue, 1, 0, ())                                         \
    X(0x27, pushfalse, 1, 0, ())                                        \
    X(0x28, pushnan, 1, 0, ())                                          \
    X(0x29, pop, -1, 0, ())                                             \
    X(0x2A, dup, 1, 0, ())                                              \
    X(0x2B, swap, 0, 0, ())                                             \
    X(0x2C, pushstring, 1, 0, (StringIndex))                            \
    X(0x2D, pushint, 1, 0, (IntIndex))                                  \
    X(0x2E, pushuint, 1, 0, (UIntIndex))                                \
    X(0x2F, pushdouble, 1, 0, (DoubleIndex))                            \
    X(0x30, pushscope, -1, 1, ())                                       \
    X(0x31, pushnamespace, 1, 0, (NamespaceIndex))                      \
    X(0x32, hasnext2, 1, 1, (Local, Local))                             \
    X(0x35, li8, 0, 1, ())                                              \
    X(0x36, li16, 0, 1, ())                                             \
    X(0x37, li32, 0, 1, ())                                             \
    X(0x38, lf32, 0, 1, ())                                             \
    X(0x39, lf64, 0, 1, ())                                             \
    X(0x3A, si8, -2, 1, ())                                             \
    X(0x3B, si16, -2, 1, ())                                            \
    X(0x3C, si32, -2, 1, ())                                            \
    X(0x3D, sf32, -2, 1, ())                                            \
    X(0x3E, sf64, -2, 1, ())                                            \
    X(0x40, newfunction, 1, 1, (MethodIndex))                           \
    X(0x41, call, -1, 1, (ArgCount))                                    \
    X(0x42, construct, 0, 1, (ArgCount))                                \
    X(0x43, callmethod, 0, 1, (DispatchId, ArgCount))                   \
    X(0x44, callstatic, 0, 1, (MethodIndex, ArgCount))                  \
    X(0x45, callsuper, 0, 1, (MultinameIndex, ArgCount))                \
    X(0x46, callproperty, 0, 1, (MultinameIndex, ArgCount))             \
    X(0x47, returnvoid, 0, 0, ())                                       \
    X(0x48, returnvalue, -1, 1, ())                                     \
    X(0x49, constructsuper, -1, 1, (ArgCount))                          \
    X(0x4A, constructprop, 0, 1, (MultinameIndex, ArgCount))            \
    X(0x4C, callproplex, 0, 1, (MultinameIndex, ArgCount))              \
    X(0x4E, callsupervoid, -1, 1, (MultinameIndex, ArgCount))           \
    X(0x4F, callpropvoid, -1, 1, (MultinameIndex, ArgCount))            \
    X(0x50, sxi1, 0, 1, ())                                             \
    X(0x51, sxi8, 0, 1, ())                                             \
    X(0x52, sxi16, 0, 1, ())                                            \
    X(0x53, applytype, 0, 1, (ArgCount))                                \
    X(0x55, newobject, 1, 1, (Count))                                   \
    X(0x56, newarray, 1, 1, (Count))                                    \
    X(0x57, newactivation, 1, 1, ())                                    \
    X(0x58, newclass, 0, 1, (ClassIndex))                               \
    X(0x59, getdescendants, 0, 1, (MultinameIndex))                     \
    X(0x5A, newcatch, 1, 1, (ExceptionIndex))                           \
    X(0x5D, findpropstrict, 1, 1, (MultinameIndex))                     \
    X(0x5E, findproperty, 1, 1, (MultinameIndex))                       \
    X(0x5F, finddef, 1, 1, (MultinameIndex))                            \
    X(0x60, getlex, 1, 1, (MultinameIndex))                             \
    X(0x61, setproperty, -2, 1, (MultinameIndex))                       \
    X(0x62, getlocal, 1, 0, (Local))                                    \
    X(0x63, setlocal, -1, 0, (Local))                                   \
    X(0x64, getglobalscope, 1, 0, ())                                   \
    X(0x65, getscopeobject, 1, 0, (Byte))                               \
    X(0x66, getproperty, 0, 1, (MultinameIndex))                        \
    X(0x67, getouterscope, 1, 0, (U30))                                 \
    X(0x68, initproperty, -2, 1, (MultinameIndex))                      \
    X(0x6A, deleteproperty, 0, 1, (MultinameIndex))                     \
    X(0x6C, getslot, 0, 1, (Slot))                                      \
    X(0x6D, setslot, -2, 1, (Slot))                                     \
    X(0x6E, getglobalslot, 1, 0, (Slot))                                \
    X(0x6F, setglobalslot, -1, 1, (Slot))                               \
    X(0x70, convert_s, 0, 1, ())                                        \
    X(0x71, esc_xelem, 0, 1, ())                                        \
    X(0x72, esc_xattr, 0, 1, ())                                        \
    X(0x73, convert_i, 0, 1, ())                                        \
    X(0x74, convert_u, 0, 1, ())                                        \
    X(0x75, convert_d, 0, 1, ())                                        \
    X(0x76, convert_b, 0, 1, ())                                        \
    X(0x77, convert_o, 0, 1, ())                                        \
    X(0x78, checkfilter, 0, 1, ())                                      \
    X(0x80, coerce, 0, 1, (MultinameIndex))                             \
    X(0x81, coerce_b, 0, 1, ())                                         \
    X(0x82, coerce_a, 0, 1, ())                                         \
    X(0x83, coerce_i, 0, 1, ())                                         \
    X(0x84, coerce_d, 0, 1, ())                                         \
    X(0x85, coerce_s, 0, 1, ())                                         \
    X(0x86, astype, 0, 1, (MultinameIndex))                             \
    X(0x87, astypelate, -1, 1, ())                                      \
    X(0x88, coerce_u, 0, 1, ())                                         \
    X(0x89, coerce_o, 0, 1, ())                                         \
    X(0x90, negate, 0, 1, ())                                           \
    X(0x91, increment, 0, 1, ())                                        \
    X(0x92, inclocal, 0, 1, (Local))                                    \
    X(0x93, decrement, 0, 1, ())                                        \
    X(0x94, declocal, 0, 1, (Local))                                    \
    X(0x95, typeof, 0, 0, ())                                           \
    X(0x96, not, 0, 0, ())                                              \
    X(0x97, bitnot, 0, 1, ())                                           \
    X(0xA0, add, -1, 1, ())                                             \
    X(0xA1, subtract, -1, 1, ())                                        \
    X(0xA2, multiply, -1, 1, ())                                        \
    X(0xA3, divide, -1, 1, ())                                          \
    X(0xA4, modulo, -1, 1, ())                                          \
    X(0xA5, lshift, -1, 1, ())                                          \
    X(0xA6, rshift, -1, 1, ())                                          \
    X(0xA7, urshift, -1, 1, ())                                         \
    X(0xA8, bitand, -1, 1, ())                                          \
    X(0xA9, bitor, -1, 1, ())                                           \
    X(0xAA, bitxor, -1, 1, ())                                          \
    X(0xAB, equals, -1, 1, ())                                          \
    X(0xAC, strictequals, -1, 1, ())                                    \
    X(0xAD, lessthan, -1, 1, ())                                        \
    X(0xAE, lessequals, -1, 1, ())                                      \
    X(0xAF, greaterthan, -1, 1, ())                                     \
    X(0xB0, greaterequals, -1, 1, ())                                   \
    X(0xB1, instanceof, -1, 1, ())                                      \
    X(0xB2, istype, 0, 1, (MultinameIndex))                             \
    X(0xB3, istypelate, -1, 1, ())                                      \
    X(0xB4, in, -1, 1, ())                                              \
    X(0xC0, increment_i, 0, 1, ())                                      \
    X(0xC1, decrement_i, 0, 1, ())                                      \
    X(0xC2, inclocal_i, 0, 1, (Local))                                  \
    X(0xC3, declocal_i, 0, 1, (Local))                                  \
    X(0xC4, negate_i, 0, 1, ())                                         \
    X(0xC5, add_i, -1, 1, ())                                           \
    X(0xC6, subtract_i, -1, 1, ())                                      \
    X(0xC7, multiply_i, -1, 1, ())                                      \
    X(0xD0, getlocal0, 1, 0, ())                                        \
    X(0xD1, getlocal1, 1, 0, ())                                        \
    X(0xD2, getlocal2, 1, 0, ())                                        \
    X(0xD3, getlocal3, 1, 0, ())                                        \
    X(0xD4, setlocal0, -1, 0, ())                                       \
    X(0xD5, setlocal1, -1, 0, ())                                       \
    X(0xD6, setlocal2, -1, 0, ())                                       \
    X(0xD7, setlocal3, -1, 0, ())                                       \
    X(0xEF, debug, 0, 1, (Byte, StringIndex, Byte, U30))                \
    X(0xF0, debugline, 0, 1, (Line))                                    \
    X(0xF1, debugfile, 0, 1, (StringIndex))                             \
    X(0xF2, bkptline, 0, 0, (U30))                                      \
    X(0xF3, timestamp, 0, 0, ())

// Bytes that are not instructions here but keep a name for traces: opcode
// byte, name, can-throw.
#define QX_FOR_EACH_NAMED_NON_INSTRUCTION(X) \
    X(0x0A, "DISABLED_lf32x4", 0)              \
    X(0x0B, "DISABLED_sf32x4", 0)              \
    X(0x22, "DISABLED_pushfloat", 0)           \
    X(0x33, "lix8", 1)                         \
    X(0x34, "lix16", 1)                        \
    X(0x4B, "callsuperid", 1)                  \
    X(0x4D, "callinterface", 1)                \
    X(0x54, "DISABLED_pushfloat4", 0)          \
    X(0x5B, "findpropglobalstrict", 1)         \
    X(0x5C, "findpropglobal", 1)               \
    X(0x79, "DISABLED_convert_f", 0)           \
    X(0x7A, "DISABLED_unplus", 0)              \
    X(0x7B, "DISABLED_convert_f4", 0)          \
    X(0xF4, "restargc", 1)                     \
    X(0xF5, "restarg", 1)
