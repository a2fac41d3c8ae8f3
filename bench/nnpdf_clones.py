#!/usr/bin/python3
"""Checks that the NNPDF lane routines built for several vector units carry
their hot loops: in the disassembly of the library, each clone of
interpolate_10 and interpolate_20 built for AVX2 or AVX-512 calls no routine
of the NNPDF backends but the two failure routines (the tableau routines are
inlined into it), and works on registers of its width.

    /usr/bin/python3 bench/nnpdf_clones.py [build/libkelvor.so]

Exit status 0 when every clone passes, 1 otherwise (or when a clone is
missing: a build without target clones, as the sanitizer build, has none to
check).
"""

import re
import subprocess
import sys

ROUTINES = ("interpolate_10", "interpolate_20")
# clone -> the registers its vector code must use
CLONES = {"avx2": "%ymm", "avx512f": "%zmm"}
# what a clone may call: the stops of a failed tableau or window
ALLOWED = ("kelvor::nnpdf::polint_failure", "kelvor::nnpdf::window_failure")

HEADER = re.compile(r"^[0-9a-f]+ <(.+)>:$")
CALL = re.compile(r"\bcall\s+[0-9a-f]*\s*<(.+)>")


def functions(library):
    """Maps each function name of the disassembly to its instruction lines."""
    out = subprocess.run(
        ["objdump", "-d", "-C", "--no-show-raw-insn", library],
        check=True, capture_output=True, text=True).stdout
    bodies, name = {}, None
    for line in out.splitlines():
        m = HEADER.match(line)
        if m:
            name = m.group(1)
            bodies[name] = []
        elif name is not None and line.strip():
            bodies[name].append(line)
    return bodies


def callee(target):
    """The called routine without its PLT suffix, argument list and (for a
    template) return type."""
    name = target.split("@")[0].split("(")[0]
    at = name.find("kelvor::")
    return name[at:] if at >= 0 else name


def main():
    library = sys.argv[1] if len(sys.argv) > 1 else "build/libkelvor.so"
    bodies = functions(library)
    failures = 0
    for routine in ROUTINES:
        for clone, register in CLONES.items():
            names = [n for n in bodies
                     if f"::{routine}(" in n and n.endswith(f"[clone .{clone}]")]
            if not names:
                print(f"FAIL {routine} [{clone}]: no such clone in {library}")
                failures += 1
                continue
            for name in names:
                body = bodies[name]
                calls = [callee(m.group(1)) for line in body for m in [CALL.search(line)] if m]
                foreign = sorted({c for c in calls
                                  if c.startswith("kelvor::nnpdf::") and c not in ALLOWED})
                wide = sum(register in line for line in body)
                problems = []
                if foreign:
                    problems.append("calls " + ", ".join(foreign))
                if wide == 0:
                    problems.append(f"uses no {register} register")
                verdict = "FAIL" if problems else "ok"
                detail = "; ".join(problems) if problems else (
                    f"{len(body)} instructions, {wide} on {register}, calls only {sorted(set(calls)) or 'nothing'}")
                print(f"{verdict} {routine} [{clone}]: {detail}")
                failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
