#!/usr/bin/python3
"""Checks that the routines built for several vector units carry their hot
loops. In the disassembly of the library, every clone built for AVX2 or
AVX-512 (target_clones) must

  - call no routine of the library but other clones (a call to a routine
    built with clones reaches the clone of the same unit) and the cold ones
    of COLD (messages, stops, a member's first-use build, the tables made
    once): its bicubic sums, cell searches and tableau loops are inlined;
  - work on registers of its width.

The routines of EXPECTED must have their clones: a build that dropped one
fails.

    /usr/bin/python3 bench/clones.py [build/libkelvor.so]

Exit status 0 when every clone passes, 1 otherwise (or when an expected
clone is missing: a build without target clones, as the thread-sanitizer
build, has none to check).
"""

import re
import subprocess
import sys

# clone -> the registers its vector code must use
REGISTERS = {"avx2": "%ymm", "avx512f": "%zmm"}

# routine (as the demangled name reads up to its arguments) -> its clones
EXPECTED = {
    "kelvor::nnpdf::(anonymous namespace)::interpolate_10": ("avx2", "avx512f"),
    "kelvor::nnpdf::(anonymous namespace)::interpolate_20": ("avx2", "avx512f"),
    "kelvor::mstw::evolve": ("avx2",),
    "kelvor::mstw::set_xfx": ("avx2",),
    "kelvor::mstw::set_xfx_points": ("avx2",),
    "kelvor::mstw::evaluate_outside": ("avx2",),
    "kelvor::mstw::(anonymous namespace)::fill_rows": ("avx2",),
    "kelvor::mrst2006::(anonymous namespace)::xfx": ("avx2",),
    "kelvor::mrst::grid::(anonymous namespace)::point_xfx": ("avx2",),
    "(anonymous namespace)::evaluate": ("avx2", "avx512f"),  # the HERA grid's
}

# What a clone may call: routines off its hot path.
COLD = [re.compile(p) for p in (
    r"^kelvor::nnpdf::(polint|window)_failure$",      # a failed tableau or window stops
    r"^kelvor::frame::(message|stop|fatal)$",          # messages and stops
    r"^kelvor::frame::Message::",
    r"^kelvor::\w+::member_out_of_range$",
    r"::build_cells$", r"::MemberCells<\d+>::build$",  # a member's cells on first use
    r"^kelvor::mstw::(xxl|x_index)$",                  # tables made once, asked for once
    r"::(refuse|no_extrapolation|\w+_message)$",       # a refused point, a warning
)]

HEADER = re.compile(r"^[0-9a-f]+ <(.+)>:$")
CALL = re.compile(r"\bcall\s+[0-9a-f]*\s*<(.+)>")
CLONE = re.compile(r"^(.*) \[clone \.(\w+)\]$")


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


def routine(name):
    """A demangled name up to its argument list, without return type or
    clone suffix: "kelvor::mstw::evolve"."""
    name = name.split("@")[0]
    name = CLONE.sub(r"\1", name)
    depth, end = 0, len(name)
    # the argument list is the last top-level parenthesis
    for i in range(len(name) - 1, -1, -1):
        c = name[i]
        if c == ")":
            depth += 1
        elif c == "(":
            depth -= 1
            if depth == 0:
                end = i
                break
    head = name[:end]
    at = head.find("kelvor::")
    return head[at:] if at >= 0 else head


def main():
    library = sys.argv[1] if len(sys.argv) > 1 else "build/libkelvor.so"
    bodies = functions(library)
    clones = {}  # (routine, unit) -> [function names]
    for name in bodies:
        m = CLONE.match(name)
        if m and m.group(2) in REGISTERS:
            clones.setdefault((routine(name), m.group(2)), []).append(name)
    dispatched = {r for r, _ in clones}
    failures = 0
    for r, units in EXPECTED.items():
        for unit in units:
            if (r, unit) not in clones:
                print(f"FAIL {r} [{unit}]: no such clone in {library}")
                failures += 1
    for (r, unit), names in sorted(clones.items()):
        register = REGISTERS[unit]
        for name in names:
            body = bodies[name]
            calls = {routine(m.group(1)) for line in body for m in [CALL.search(line)] if m}
            baseline = sorted(c for c in calls if c.startswith("kelvor::") and c not in dispatched
                              and not any(p.search(c) for p in COLD))
            wide = sum(register in line for line in body)
            problems = []
            if baseline:
                problems.append("calls the baseline routines " + ", ".join(baseline))
            if wide == 0:
                problems.append(f"uses no {register} register")
            own = sorted(c for c in calls if c.startswith("kelvor::"))
            detail = "; ".join(problems) if problems else (
                f"{len(body)} instructions, {wide} on {register}, calls of the library: "
                + (", ".join(own) if own else "none"))
            print(f"{'FAIL' if problems else 'ok'} {r} [{unit}]: {detail}")
            failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
