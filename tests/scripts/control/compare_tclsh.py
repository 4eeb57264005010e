#!/usr/bin/env python3
"""Runs small loop and branch scripts through moxel and through tclsh; their outputs must agree.

Usage: compare_tclsh.py MOXEL TCLSH

Only the subset the two languages share is used. moxel runs each script with the `expression`
option on, so that conditions are infix expressions as in tclsh; scripts without conditions run
in moxel's default (script) mode as well. Where the dialect differs on purpose (switch without a
match is an error, `for` runs its body before the first test, numeric switch matching, lmap's
form) the table stays away from it.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import run_script  # noqa: E402

# (name, script, conditions?) -- scripts without conditions also run in script mode.
CASES = [
    ("foreach_two_lists", "foreach a {1 2 3} b {x y} {puts \"$a-$b\"}", False),
    ("foreach_pairs", "foreach {a b} {1 2 3 4 5} {puts \"$a $b\"}", False),
    ("foreach_mixed_widths", "foreach {a b} {1 2 3} c {x y z w} {puts \"$a|$b|$c\"}", False),
    ("foreach_three_lists", "foreach a {1 2} {b c} {p q r s t} d {u} {puts \"$a $b $c $d\"}", False),
    ("foreach_empty_list", "foreach x {} {puts $x}\nputs done", False),
    ("foreach_empty_items", "foreach x {a {} b {}} {puts \"<$x>\"}", False),
    ("foreach_nested", "foreach i {1 2} {foreach j {a b} {puts $i$j}}", False),
    ("switch_glob",
     "foreach w {apple banana cherry kiwi} {\n"
     "  switch -glob $w {\n    a* {puts \"A $w\"}\n    *an* {puts \"AN $w\"}\n"
     "    default {puts \"other $w\"}\n  }\n}", False),
    ("switch_glob_words", "switch -glob -- abc a* {puts yes} default {puts no}\n"
     "switch -glob -- xbc a* {puts yes} default {puts no}", False),
    ("switch_exact_words", "foreach v {x y z} {switch $v x {puts X} y {puts Y} default {puts D}}", False),
    ("switch_fall_through", "foreach v {a b c} {switch $v {a - b {puts ab} default {puts other}}}", False),
    ("switch_glob_fall_through", "foreach v {ax bx cx} {switch -glob $v {a* - b* {puts $v} default {puts no}}}",
     False),
    ("switch_nocase", "switch -nocase ABC {abc {puts matched} default {puts no}}", False),
    ("switch_in_loop_break",
     "foreach v {a b stop c} {switch $v {stop break default {puts $v}}}\nputs end", False),
    ("foreach_break_continue",
     "foreach i {1 2 3 4 5 6} {\n  if {$i == 2} continue\n  if {$i == 5} break\n  puts $i\n}", True),
    ("nested_break",
     "foreach i {1 2 3} {\n  foreach j {1 2 3} {\n    if {$j == 2} break\n    puts \"$i$j\"\n  }\n}", True),
    ("while_continue", "set i 0\nwhile {$i < 6} {\n  incr i\n  if {$i % 2} continue\n  puts $i\n}", True),
    ("while_break", "set n 0\nwhile 1 {\n  incr n\n  if {$n > 4} break\n}\nputs $n", True),
    ("for_nested", "for {set i 0} {$i < 3} {incr i} {\n  for {set j 0} {$j < 2} {incr j} {puts \"$i,$j\"}\n}", True),
    ("for_break", "for {set i 0} {$i < 10} {incr i} {if {$i == 3} break}\nputs $i", True),
    ("for_continue", "for {set i 0} {$i < 5} {incr i} {if {$i == 1} continue; puts $i}", True),
    ("if_chain",
     "foreach x {1 5 10} {\n  if {$x < 3} {puts small} elseif {$x < 7} {puts mid} else {puts big}\n}", True),
    ("if_without_else", "set x 4\nif {$x > 9} {puts big}\nif {$x > 1} {puts more}", True),
    ("nested_while_in_foreach",
     "foreach i {1 2} {\n  set j 0\n  while {$j < 3} {\n    incr j\n    if {$j == 2} continue\n"
     "    puts \"$i $j\"\n  }\n}", True),
    ("loop_in_proc", "proc count {n} {\n  set s 0\n  for {set i 1} {$i <= $n} {incr i} {incr s $i}\n"
     "  return $s\n}\nputs [count 10]", True),
    ("break_from_switch_body",
     "set i 0\nwhile {$i < 10} {\n  incr i\n  switch $i {3 break default {puts $i}}\n}\nputs last$i", True),
]


def run(program, text, workdir, name):
    proc = run_script(program, text + "\n", workdir, name + ".tcl")
    return proc.returncode, proc.stdout.decode("latin-1")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    moxel, tclsh = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as workdir:
        for name, script, has_conditions in CASES:
            expected_code, expected = run(tclsh, script, workdir, name + "_tcl")
            if expected_code != 0:
                print(f"{name}: tclsh failed ({expected_code}); the case is not in the common subset")
                failures += 1
                continue
            modes = [("expression", "option expression on\n" + script)]
            if not has_conditions:
                modes.append(("script", script))
            for mode, text in modes:
                code, got = run(moxel, text, workdir, f"{name}_{mode}")
                if code != 0 or got != expected:
                    failures += 1
                    print(f"{name} ({mode} mode): exit {code}\n--- tclsh\n{expected}--- moxel\n{got}---")
    print(f"{len(CASES)} scripts compared, {failures} disagreement(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
