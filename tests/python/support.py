"""Shared helpers of the Python tests: synthetic sets written by kelvor-mkset,
the library's C interface through ctypes, and the kelvor command run as a
program. The build passes the tools' paths in the environment."""

import ctypes
import os
import subprocess
import sys
import tempfile

MKSET = os.environ.get("KELVOR_MKSET", "kelvor-mkset")
TABLE = os.environ.get("KELVOR_TABLE", "kelvor-table")
PYTHON = os.environ.get("KELVOR_PYTHON", sys.executable)


def families():
    """The family keys of this build."""
    out = subprocess.run([MKSET, "--list"], check=True, capture_output=True, text=True)
    return out.stdout.split()


def mkset(directory, family, file=None, members=2, **options):
    """Writes a synthetic set of the family and returns its path."""
    path = os.path.join(directory, file or f"{family}.set")
    command = [MKSET, family, path, f"--members={members}"]
    command += [f"--{k.replace('_', '-')}={v}" for k, v in options.items()]
    subprocess.run(command, check=True, capture_output=True)
    return path


class TempDir:
    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="kelvor-python-test-")
        self.path = self._dir.name

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, text):
        path = self.file(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def cleanup(self):
        self._dir.cleanup()


class CInterface:
    """The slot interface of libkelvor (initpdfsetbynamem, evolvepdfm and
    companions) through ctypes: what the module's sets must answer."""

    def __init__(self):
        lib = ctypes.CDLL(os.environ["KELVOR_LIBRARY"])
        i32, dbl = ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_double)
        lib.initpdfsetbynamem.argtypes = [i32, ctypes.c_char_p, ctypes.c_size_t]
        lib.evolvepdfm.argtypes = [i32, dbl, dbl, dbl]
        lib.evolvepdfphotonm.argtypes = [i32, dbl, dbl, dbl, dbl]
        lib.alphaspdfm.argtypes = [i32, dbl]
        lib.alphaspdfm.restype = ctypes.c_double
        lib.initpdfm.argtypes = [i32, i32]
        lib.numberpdfm.argtypes = [i32, i32]
        self.lib = lib

    def load(self, slot, path):
        name = os.fsencode(path)
        self.lib.initpdfsetbynamem(ctypes.byref(ctypes.c_int32(slot)), name, len(name))

    def select(self, slot, member):
        self.lib.initpdfm(ctypes.byref(ctypes.c_int32(slot)), ctypes.byref(ctypes.c_int32(member)))

    def nmem(self, slot):
        n = ctypes.c_int32()
        self.lib.numberpdfm(ctypes.byref(ctypes.c_int32(slot)), ctypes.byref(n))
        return n.value

    def evolve(self, slot, x, Q):
        f = (ctypes.c_double * 13)()
        photon = ctypes.c_double()
        self.lib.evolvepdfphotonm(ctypes.byref(ctypes.c_int32(slot)),
                                  ctypes.byref(ctypes.c_double(x)),
                                  ctypes.byref(ctypes.c_double(Q)), f, ctypes.byref(photon))
        return list(f), photon.value

    def alphas(self, slot, Q):
        return self.lib.alphaspdfm(ctypes.byref(ctypes.c_int32(slot)),
                                   ctypes.byref(ctypes.c_double(Q)))


def run_kelvor(*args, env=None, **kwargs):
    """python3 -m kelvor ARGS with the test environment (plus env)."""
    environment = dict(os.environ)
    environment.update(env or {})
    return subprocess.run([PYTHON, "-m", "kelvor", *args], capture_output=True, text=True,
                          env=environment, **kwargs)
