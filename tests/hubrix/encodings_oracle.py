"""The library's Base64, URL coding and data bitmaps checked by python3's own base64, urllib.parse
and a reading of the BMP header, through ctypes as an outside caller would."""
import base64
import ctypes
import struct
import sys
import urllib.parse

lib = ctypes.CDLL(sys.argv[1])
BSTR = ctypes.c_void_p
for name in ("EncodeString64", "DecodeString64", "URLEncode", "URLDecode"):
    getattr(lib, name).restype = BSTR
lib.AllocString.restype = BSTR
lib.AllocString.argtypes = [ctypes.c_int32, ctypes.c_int32]
lib.FreeString.argtypes = [ctypes.POINTER(BSTR)]
lib.EncodeString64.argtypes = [BSTR, ctypes.c_int32]
lib.DecodeString64.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int32)]
lib.URLEncode.argtypes = [ctypes.c_char_p]
lib.URLDecode.argtypes = [ctypes.c_char_p]
lib.StringToBMP.argtypes = [BSTR, ctypes.c_int32, ctypes.POINTER(BSTR), ctypes.POINTER(ctypes.c_int32), ctypes.c_int32, ctypes.c_int32]
lib.BMPToString.argtypes = [BSTR, ctypes.POINTER(BSTR), ctypes.POINTER(ctypes.c_int32)]

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def free(b):
    lib.FreeString(ctypes.byref(BSTR(b)))


def take(b):
    if not b:
        return b""
    data = ctypes.string_at(b, ctypes.c_uint32.from_address(b - 4).value)
    free(b)
    return data


def bstr(data):
    b = lib.AllocString(len(data), 32)
    ctypes.memmove(b, data, len(data))
    return b


for data in (b"abc", b"a", b"ab", b"\x00\x01\x02zero\x00bytes", bytes(range(256)) * 3):
    b = bstr(data)
    check(f"encode {data[:8]!r}", take(lib.EncodeString64(b, 0)), base64.b64encode(data))
    wrapped = take(lib.EncodeString64(b, 76))
    check(f"lines {data[:8]!r}", wrapped.replace(b"\r\n", b""), base64.b64encode(data))
    check(f"line length {data[:8]!r}", max(len(x) for x in wrapped.split(b"\r\n")) <= 76, True)
    n = ctypes.c_int32(-1)
    check(f"decode {data[:8]!r}", take(lib.DecodeString64(base64.b64encode(data), ctypes.byref(n))), data)
    check(f"decoded length {data[:8]!r}", n.value, len(data))
    free(b)
check("decode of three characters", lib.DecodeString64(b"YWJ", None), None)

for text in ("a b", "x&y=z?q+w/e", "caf\u00e9 100%", "$-_.!*'(),:;@"):
    enc = take(lib.URLEncode(text.encode()))
    check(f"url encode {text!r}", urllib.parse.unquote(enc.decode()), text)
    check(f"url encode keeps the query {text!r}", any(c in enc for c in b"&=?+/ "), False)
    check(f"url decode {text!r}", take(lib.URLDecode(urllib.parse.quote_plus(text).encode())), text.encode())
check("url encode blank", take(lib.URLEncode(b" ")), b"%20")
check("url decode +", take(lib.URLDecode(b"+")), b" ")
check("url decode bad escape", lib.URLDecode(b"abc%zzdef"), None)
check("url decode short escape", lib.URLDecode(b"abc%4"), None)

for size in (3, 200, 5000):
    data = bytes((i * 7) & 255 for i in range(size))
    b = bstr(data)
    out, n = BSTR(), ctypes.c_int32()
    check(f"bmp {size}", lib.StringToBMP(b, size, ctypes.byref(out), ctypes.byref(n), 0xFFFFFF, 0) & 0xFFFF, 0xFFFF)
    bmp = ctypes.string_at(out, n.value)
    magic, file_size, _, offset, header, width, height, planes, bits, comp, image = struct.unpack_from("<2sIIIIiiHHII", bmp)
    check(f"bmp {size} header", (magic, offset, header, planes, bits, comp, image), (b"BM", 62, 40, 1, 1, 0, size))
    check(f"bmp {size} file size field", file_size, len(bmp))
    check(f"bmp {size} pixel area", width % 32 == 0 and width * height >= size * 8 and len(bmp) == (width * height + 7) // 8 + 62, True)
    if size == 3:
        check("bmp of 3 bytes", (width, height, len(bmp)), (32, 1, 66))
    back, m = BSTR(), ctypes.c_int32()
    lib.BMPToString(out, ctypes.byref(back), ctypes.byref(m))
    check(f"bmp {size} back", take(back.value), data)
    free(out.value)
    free(b)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("encodings agree with python3")
