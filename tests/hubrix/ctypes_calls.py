#!/usr/bin/env python3
"""hubrix145.so as an outside caller sees it: loaded by ctypes, a handful of exports of each
concern called with the library's conventions (byte strings in and out, a by-reference string
that is replaced, a Variant result, an array). usage: ctypes_calls.py hubrix145.so"""
import ctypes
import os
import sys

C = ctypes


class VARIANT(C.Structure):
    _fields_ = [("vt", C.c_uint16), ("r1", C.c_uint16), ("r2", C.c_uint16), ("r3", C.c_uint16),
                ("value", C.c_uint64)]


class SAFEARRAY(C.Structure):
    _fields_ = [("cDims", C.c_uint16), ("fFeatures", C.c_uint16), ("cbElements", C.c_uint32),
                ("cLocks", C.c_uint32), ("pvData", C.c_void_p), ("cElements", C.c_uint32),
                ("lLbound", C.c_int32)]


def main():
    lib = C.CDLL(os.path.abspath(sys.argv[1]))
    BSTR = C.c_void_p
    failures = []

    def check(what, got, want):
        if got != want:
            failures.append("%s: got %r, want %r" % (what, got, want))

    def bstr_bytes(b):
        if not b:
            return b""
        length = C.c_uint32.from_address(b - 4).value
        return C.string_at(b, length)

    def free(b):
        lib.FreeString(C.byref(BSTR(b)))

    for name, res, args in [
            ("LibName", BSTR, []), ("LibVersion", C.c_int32, []), ("SysLen", C.c_int32, [BSTR]),
            ("AllocString", BSTR, [C.c_int32, C.c_int32]), ("FreeString", None, [C.POINTER(BSTR)]),
            ("FreeANSIStr", C.c_int16, [C.POINTER(BSTR)]), ("Replace", BSTR, [C.c_char_p] * 3),
            ("Upper", None, [C.POINTER(BSTR)]), ("InStrRev", C.c_int32, [C.c_char_p, C.c_char_p, C.c_int32, C.c_int32]),
            ("CArray", C.POINTER(VARIANT), [C.POINTER(VARIANT), C.c_char_p, C.c_int32]),
            ("EmptyVariant", C.c_int16, [C.POINTER(VARIANT)]), ("ElementCount", C.c_int32, [C.POINTER(VARIANT)]),
            ("InArray", C.c_int32, [C.POINTER(VARIANT), C.POINTER(VARIANT), C.c_int32]),
            ("OpenConsole", C.c_ssize_t, []), ("WriteLn", C.c_int16, [C.c_char_p]),
            ("CloseConsole", C.c_int32, []), ("ConsoleOpen", C.c_int16, []),
            ("DToA", BSTR, [C.c_double, C.c_int32]), ("CString", BSTR, [C.POINTER(BSTR), C.POINTER(C.c_int32)]),
            ("CallDLL", C.c_int32, [C.c_char_p, C.c_char_p, C.POINTER(C.c_int32), C.c_int32, C.POINTER(VARIANT)])]:
        f = getattr(lib, name)
        f.restype = res
        f.argtypes = args

    b = lib.LibName()
    check("LibName", bstr_bytes(b), b"hubrix145.so")
    free(b)
    check("LibVersion", lib.LibVersion(), 144)
    b = lib.Replace(b"a-b-c", b"-", b"+")
    check("Replace", bstr_bytes(b), b"a+b+c")
    check("SysLen", lib.SysLen(b), 5)
    free(b)
    check("InStrRev", lib.InStrRev(b"abcabc", b"abc", -1, 0), 4)
    b = lib.DToA(-2.5, 1)
    check("DToA", bstr_bytes(b), b"-2.5")
    free(b)

    # A by-reference string that the export replaces with a new one.
    var = BSTR(lib.AllocString(3, ord("q")))
    old = var.value
    lib.Upper(C.byref(var))
    check("Upper", bstr_bytes(var.value), b"QQQ")
    check("Upper replaced the string", var.value != old, True)
    check("FreeANSIStr", lib.FreeANSIStr(C.byref(var)), -1)
    check("FreeANSIStr cleared it", var.value, None)
    var = BSTR(lib.AllocString(4, 0))
    check("AllocString zeroed", bstr_bytes(var.value), b"\0\0\0\0")
    err = C.c_int32(0)
    free(var.value)
    var = BSTR(lib.Replace(b"x\\qy", b"", None))
    check("CString bad escape", lib.CString(C.byref(var), C.byref(err)), None)
    check("CString error position", err.value, 3)
    check("CString kept the string", bstr_bytes(var.value), b"x\\qy")
    free(var.value)

    # A Variant result and a byte array.
    v = VARIANT()
    r = lib.CArray(C.byref(v), b"hello", 1)
    check("CArray returns its result", C.addressof(r.contents), C.addressof(v))
    check("CArray type", v.vt, 0x2011)
    sa = SAFEARRAY.from_address(v.value)
    check("CArray bounds", (sa.cElements, sa.lLbound, sa.cbElements), (5, 1, 1))
    check("CArray bytes", C.string_at(sa.pvData, 5), b"hello")
    check("ElementCount", lib.ElementCount(C.byref(v)), 5)
    f = VARIANT()
    lib.CArray(C.byref(f), b"ll", 0)
    check("InArray", lib.InArray(C.byref(v), C.byref(f), 0), 3)
    check("EmptyVariant", lib.EmptyVariant(C.byref(v)), -1)
    check("EmptyVariant emptied", v.vt, 0)
    lib.EmptyVariant(C.byref(f))

    # CallDLL on libc: a string argument and an integer one, and a library that is not there.
    err = C.c_int32(-1)
    text = C.create_string_buffer(b"seventeen letters")
    args = (VARIANT * 1)()
    args[0].vt, args[0].value = 8, C.addressof(text)
    check("CallDLL strlen", lib.CallDLL(b"libc.so.6", b"strlen", C.byref(err), 1, args), 17)
    check("CallDLL strlen error", err.value, 0)
    args[0].vt, args[0].value = 3, (-1234) & 0xFFFFFFFF
    check("CallDLL abs", lib.CallDLL(b"libc.so.6", b"abs", C.byref(err), 1, args), 1234)
    check("CallDLL no library", lib.CallDLL(b"/nonexistent.so", b"abs", C.byref(err), 1, args), 0)
    check("CallDLL no library error", err.value, 2)

    # The console writes to standard output, which this test reads back through a pipe.
    read_end, write_end = os.pipe()
    saved = os.dup(1)
    os.dup2(write_end, 1)
    try:
        check("OpenConsole", lib.OpenConsole() != 0, True)
        check("WriteLn", lib.WriteLn(b"line"), -1)
        lib.CloseConsole()
        check("WriteLn after CloseConsole", lib.WriteLn(b"stale"), 0)
    finally:
        os.dup2(saved, 1)
        os.close(write_end)
    out = os.read(read_end, 4096)
    check("console output", out, b"line\n")
    check("ConsoleOpen", lib.ConsoleOpen(), 0)

    for line in failures:
        print(line)
    print("ok" if not failures else "%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
