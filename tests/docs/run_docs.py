"""Runs the commands of README.md and docs/*.md as they are written.

A fenced block takes part when the line before its opening fence is a marker:

  <!-- run -->                     run on the installed tree and on the build tree
  <!-- run: installed -->          run on the installed tree only
  <!-- run: build -->              run on the build tree only
  <!-- run: in source -->          run in the source directory, where `build` is
                                   the default preset's build (when BUILD is it)
  <!-- run: in source, builds -->  the same for commands that build or install;
                                   run with --builds only (CI, after its build)
  <!-- run: by .ci/run -->         commands CI runs itself: each line must be a
                                   line of .ci/run
  <!-- file: NAME -->              saved as NAME in the working directory before
                                   the page's commands run

A run marker may end in "; needs WHAT": the block is left out, with a note,
where WHAT is missing ("python": the tree's Python package, which is built only
where pybind11 and numpy are; "matplotlib", for the plots; otherwise a
program on PATH, e.g. gfortran).

The commands of one page run as one shell session (bash -eu -o pipefail), as a
user following the page in one terminal would, in a fresh working directory,
once for each tree they are marked for. HOME is a fresh directory, so the
README's install prefix $HOME/kelvor is this run's own. The trees:

  installed  $HOME/kelvor: BUILD installed there, or with --builds what the
             README's own install command put there. PATH, PKG_CONFIG_PATH and
             PYTHONPATH name it; KELVOR_PREFIX is unset (the library finds its
             prefix itself).
  build      BUILD: KELVOR_PREFIX=BUILD (its demo sets), PATH=BUILD/tools,
             PKG_CONFIG_PATH=BUILD (kelvor-uninstalled.pc), PYTHONPATH=BUILD/python.

The commands in the source directory get neither: they name their paths.

Debian's /usr/bin comes first on PATH after the tree's programs (its python3
has numpy). A block fails the run when its commands fail; the page, its line
and the session's last output are shown.

usage: run_docs.py --source DIR --build DIR [--builds] [FILE.md ...]
       (default files: README.md and docs/*.md of the source)
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

MARKER = re.compile(r"^<!--\s*(run(?::\s*([^;]*?))?(?:\s*;\s*needs\s+(\S+))?|file:\s*(\S+))"
                    r"\s*-->\s*$")
FENCE = re.compile(r"^(```+|~~~+)")
KINDS = {"": ("installed", "build"), "installed": ("installed",), "build": ("build",),
         "in source": ("source",), "in source, builds": ("builds",), "by .ci/run": ("ci",)}


class Block:
    def __init__(self, page, line, kinds, name, text, needs=None):
        self.page, self.line, self.kinds, self.name, self.text = page, line, kinds, name, text
        self.needs = needs

    def where(self):
        return f"{self.page}:{self.line}"


def blocks_of(path, shown):
    """The marked blocks of a page, in order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    found, i = [], 0
    while i < len(lines):
        m = MARKER.match(lines[i].strip())
        if not m:
            i += 1
            continue
        j = i + 1
        opening = FENCE.match(lines[j]) if j < len(lines) else None
        if not opening:
            raise SystemExit(f"{shown}:{i + 1}: a marker not followed by a fenced block")
        end = j + 1
        while end < len(lines) and not lines[end].startswith(opening.group(1)):
            end += 1
        if end == len(lines):
            raise SystemExit(f"{shown}:{j + 1}: the fenced block does not end")
        text = "\n".join(lines[j + 1:end]) + "\n"
        if m.group(4):
            found.append(Block(shown, j + 1, ("file",), m.group(4), text))
        else:
            kind = (m.group(2) or "").strip()
            if kind not in KINDS:
                raise SystemExit(f"{shown}:{i + 1}: unknown marker '{lines[i].strip()}'")
            found.append(Block(shown, j + 1, KINDS[kind], None, text, m.group(3)))
        i = end + 1
    return found


def session(blocks, workdir, env, log):
    """Runs the blocks' commands in one bash session; True if all succeed."""
    script = ["set -eu -o pipefail",
              "trap 'echo \"run_docs: the block at $block failed (status $?)\" >&2' ERR"]
    for b in blocks:
        script += [f"block={b.where()}", f"echo '$ # {b.where()}'", b.text]
    with open(log, "w") as out:
        r = subprocess.run(["bash", "-c", "\n".join(script)], cwd=workdir, env=env, stdout=out,
                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=1200)
    return r.returncode == 0


def show_failure(log, what):
    with open(log, errors="replace") as f:
        tail = f.read().splitlines()[-40:]
    print(f"run_docs: FAILED: {what}\n  " + "\n  ".join(tail))


def has(need, env):
    """Whether what a block needs is there: "python", the tree's Python package
    (built only where pybind11 and numpy are); "matplotlib", for the plots;
    otherwise a program on PATH."""
    if need == "python":
        return any(glob.glob(os.path.join(d, "kelvor", "_kelvor*.so"))
                   for d in env.get("PYTHONPATH", "").split(":") if d)
    if need == "matplotlib":
        return has("python", env) and subprocess.run(
            ["/usr/bin/python3", "-c", "import matplotlib"], capture_output=True).returncode == 0
    return shutil.which(need, path=env["PATH"]) is not None


def tree_env(tree, home, build):
    """The environment of the installed tree, the build tree, or ("plain") of
    neither: the commands that name their paths themselves."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("KELVOR_PREFIX", "KELVOR_PDFSETS_PATH", "PKG_CONFIG_PATH", "PYTHONPATH",
                        "CMAKE_PREFIX_PATH")}
    env["HOME"] = home
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    env["MPLBACKEND"] = "Agg"
    prefix = os.path.join(home, "kelvor")
    bin_dirs = ["/usr/bin"]
    if tree == "installed":
        bin_dirs.insert(0, os.path.join(prefix, "bin"))
        env["PKG_CONFIG_PATH"] = os.path.join(prefix, "lib", "pkgconfig")
        env["PYTHONPATH"] = ":".join(glob.glob(os.path.join(prefix, "lib", "python3*",
                                                            "dist-packages")))
    elif tree == "build":
        bin_dirs.insert(0, os.path.join(build, "tools"))
        env["KELVOR_PREFIX"] = build
        env["PKG_CONFIG_PATH"] = build
        env["PYTHONPATH"] = os.path.join(build, "python")
    env["PATH"] = ":".join(bin_dirs + [env.get("PATH", "")])
    return env


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--builds", action="store_true",
                    help="also run the blocks that build or install, in the source directory")
    ap.add_argument("pages", nargs="*")
    args = ap.parse_args()
    source, build = os.path.realpath(args.source), os.path.realpath(args.build)
    pages = args.pages or [os.path.join(source, "README.md")] + sorted(
        glob.glob(os.path.join(source, "docs", "*.md")))
    blocks = []
    for page in pages:
        blocks += blocks_of(page, os.path.relpath(page, source))

    scratch = tempfile.mkdtemp(prefix="run_docs.")
    failures, ran = 0, 0
    try:
        home = os.path.join(scratch, "home")
        os.mkdir(home)
        log = os.path.join(scratch, "log")
        in_source_tree = build == os.path.join(source, "build")

        # Commands CI runs itself.
        with open(os.path.join(source, ".ci", "run")) as f:
            ci_lines = {line.strip() for line in f}
        for b in (b for b in blocks if "ci" in b.kinds):
            for line in b.text.splitlines():
                if line.strip() and line.strip() not in ci_lines:
                    print(f"run_docs: FAILED: {b.where()}: '{line.strip()}' is not a line of .ci/run")
                    failures += 1
            ran += 1

        # The installed tree: the README's own install, or BUILD installed.
        installs = [b for b in blocks if "builds" in b.kinds]
        if args.builds and installs:
            if not session(installs, source, tree_env("plain", home, build), log):
                show_failure(log, "the commands that build and install")
                return 1
            ran += len(installs)
        else:
            r = subprocess.run(["cmake", "--install", build, "--prefix",
                                os.path.join(home, "kelvor")], capture_output=True, text=True)
            if r.returncode != 0:
                print(r.stdout + r.stderr)
                return 1
        if not os.path.isdir(os.path.join(home, "kelvor", "lib")):
            print("run_docs: FAILED: no installed tree at $HOME/kelvor")
            return 1

        for page in sorted({b.page for b in blocks}, key=[b.page for b in blocks].index):
            mine = [b for b in blocks if b.page == page]
            for tree in ("installed", "build", "source"):
                steps = [b for b in mine if tree in b.kinds]
                if not steps:
                    continue
                if tree == "source" and not in_source_tree:
                    print(f"run_docs: {page}: its commands in the source directory need the "
                          f"default build, {source}/build; not run")
                    continue
                workdir = source if tree == "source" else os.path.join(scratch, "work", page, tree)
                if tree != "source":
                    os.makedirs(workdir)
                    for b in mine:
                        if "file" in b.kinds:
                            with open(os.path.join(workdir, b.name), "w") as f:
                                f.write(b.text)
                env = tree_env("plain" if tree == "source" else tree, home, build)
                # The source directory's commands use the default build's package.
                check_env = env if tree != "source" else dict(
                    env, PYTHONPATH=os.path.join(build, "python"))
                missing = sorted({b.needs for b in steps if b.needs and not has(b.needs, check_env)})
                if missing:
                    print(f"run_docs: {page}: the {tree} tree has no {', '.join(missing)}; "
                          f"its blocks that need it not run")
                    steps = [b for b in steps if b.needs not in missing]
                    if not steps:
                        continue
                if session(steps, workdir, env, log):
                    ran += len(steps)
                else:
                    show_failure(log, f"{page} on the {tree} tree")
                    failures += 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"run_docs: {ran} blocks ran, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
