#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (corpus/<target>/) from the script tests.

    python3 tests/fuzz/make_corpus.py

Seeds are named by the digest of their content, so running it again adds only what is new.
Inputs that once crashed a target live apart, in regressions/<target>/, and are never rewritten.
"""
import hashlib
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
SCRIPTS = HERE.parent / "scripts"
MAX_SEED = 16 * 1024


def put(target, data):
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    if not data or len(data) > MAX_SEED:
        return
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def braced_after(text, word):
    """The texts inside the braces that follow each `word {`."""
    for m in re.finditer(r"\b%s\s+\{" % re.escape(word), text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        if depth == 0:
            yield text[m.end():i - 1]


def main():
    scripts = sorted(SCRIPTS.rglob("*.tcl"))
    for path in scripts:
        text = path.read_bytes().decode("utf-8", "surrogateescape")
        for target in ("eval", "parser", "preprocess"):
            put(target, text)
        for word in ("expr", "if", "while", "calc", "let"):
            for inside in braced_after(text, word):
                put("expr", inside)
        for word in ("list", "lindex", "llength", "foreach", "lsort", "split", "join"):
            for inside in braced_after(text, word):
                put("lists", inside)
                put("lists", "\0".join(inside.split()))
        if path.parent.name in ("dates", "clock"):
            # Words of the date commands, one per line, after the zone-and-time byte.
            for line in text.splitlines():
                m = re.search(r"\[(?:date|is_date|dateserial|time|clock scan|clock format|day_of_week) ([^\]\[]+)\]", line)
                if m:
                    put("dates", b"\x00" + "\n".join(m.group(1).replace("{", "").replace("}", "").split()).encode())
                    put("dates", b"\x01" + m.group(1).encode())
        if path.parent.name == "format":
            # format and scan lines: the pick byte, the format, the scanned text, the arguments.
            for m in re.finditer(r"\[(format|printf|scan) ((?:\{[^{}]*\}|\S)+(?: (?:\{[^{}]*\}|[^\s\]\[]+))*)\]", text):
                words = [w[1:-1] if w.startswith("{") else w for w in re.findall(r"\{[^{}]*\}|[^\s]+", m.group(2))]
                if m.group(1) == "scan" and len(words) >= 2:
                    words = [words[1], words[0]]
                put("format", b"\x06" + "\n".join([words[0], ""] + words[1:]).encode())
        for number in set(re.findall(r"[-+]?(?:0[xXbBoO])?[0-9a-fA-F.]+(?:[eE][-+]?\d+)?", text)):
            for pick in (b"\x00", b"\x06", b"\x0e"):
                put("numbers", pick + number.encode())

    # Hostile shapes the limits must turn into clean errors.
    put("eval", "proc f {} {f}\nf\n")
    put("eval", "[" * 3000 + "]" * 3000)
    put("eval", "eval " * 2000 + "{}")
    put("eval", "set a x\nwhile 1 {append a $a}\n")
    put("eval", "while 1 {}\n")
    put("eval", "set x " + "a" * 10000 + "\n")
    put("expr", "(" * 5000 + "1" + ")" * 5000)
    put("expr", "-" * 3000 + "1")
    put("expr", "1" + "+1" * 5000)
    put("expr", "[expr {" * 200 + "1" + "}]" * 200)
    put("preprocess", "#define A 1\n#ifdef A\nputs A\n#else\nputs B\n#endif\n")
    put("preprocess", "#if 1\n#if 0\n#endif\n#exec puts x\n#echo hi\\n\n#undef A\n#exit 3\n")
    put("preprocess", "#deflist {a b c}\nputs #__LINE__ #__FILE__ #__DATE__ #__TIME__\n")
    put("preprocess", "set x [calc 1 + 2 * 3]\nset y [expr {1 + $x}]\n/* c */ # note\n")
    put("lists", "a {b c} \"d e\" {} \\{ x\\ y")
    put("lists", "a\0b c\0{\0}\0\"\0\\\0")
    put("numbers", b"\x03" + b"0x7fffffffffffffff")
    put("numbers", b"\x01" + b"-9223372036854775808")
    put("numbers", b"\x05" + b"%-+#012.5e")
    put("numbers", b"\x05" + b"1.5e308%g")
    put("config", "Settings key\n[Settings]\nkey=yes\nother = \"1\" ; note\n")
    put("config", "Main Path\n; comment\n[main]\npath=$HOME/$date/$time\n[other]\nx=1\n")
    put("config", "S K\n[S]\nK=" + "v" * 600 + "\n")
    put("config", "s k\r\n[ s ]\r\nk\r\n=\r\n[s\r\nk=no\r\n")
    # The json rewriter: objects, arrays, comments, escapes; the ini reader and writer: the first
    # line names "section key value", the rest is the file.
    put("json", '{"a":1,"b":"x:y, z","c":{"d":[1,2,{"e":null}]}}')
    put("json", '/* c "q */ [{"n":"1","v":"a\\"b"},{"n":"it*/s"}] ,,::')
    put("json", '{\r\n  "k": ,\n\t"m": "two\r\nlines" /* x */ }')
    put("ini", "Main name Fred\n; c\r\n[Main]\r\nname=Fred ; a comment\r\nother = 2\r\n[Next]\r\nk=v")
    put("ini", "S k \n[ s ]\nk=1\nK=2\n[s]\nk=3\n[\n[]\nk=4")
    put("ini", "a b c;d\n[A]\nb\n=x\n[A\n b=y\x00z\n\r\r\nb=last")
    for seed in ("%d %5.2f %-8s|%x%X%o%u%c\n12 3.5 abc\n42\n3.14159\nab\n255\n255\n8\n7\n65",
                 "%*.*f %I64d %lld %ld %b\n\n8\n3\n2.5\n5000000000\n-1\n-1\n5", "%n%p%E%ls%S%hd%%\nabc\nx\ny",
                 "%s %s %n %c %*d %2i%3i\nab cd e 7 12345\n", "%b %d %x %o %g %lf\n101 -12 ff 17 1e3 0.5\n",
                 "x=%d,y=%d\nx=5,y=7", "%1023d%.1023f\n\n1\n1e300", "a\\t%s\\n\n\na\\tb", "%-+0*d|%.*s\n\n-5\n42\n2\nabc"):
        for pick in (b"\x00", b"\x07", b"\x3e"):
            put("format", pick + seed.encode())
    for seed in ("17 May 2020 12:00", "May 17, 2020 23:59:59", "5/17/20\t8:30", "17/May/99", "12:00 17 May 2020",
                 "1/2/3/4", "%D.%N.%Y %o %% %%o %c%c%c%c", "2020/05/17\n12:00\n-ctime", "43968.5\n-list\n-longmonth",
                 "2020 5 17 12\n2\n29", "31 Dec 9999 23:59:59", "  :  / ", "28 Mar 2021 02:30", "0.9999999\n-ctime"):
        for pick in (b"\x00", b"\x01", b"\x02"):
            put("dates", pick + seed.encode())


if __name__ == "__main__":
    main()
