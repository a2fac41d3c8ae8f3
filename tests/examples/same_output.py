"""Compares two programs' outputs line for line: the same number of lines,
the same words, and numbers equal as doubles (Fortran's list-directed output
and the library's free-format lines may print a double with a different count
of digits, never a different value).

usage: same_output.py FILE_A FILE_B"""
import sys


def value(word):
    try:
        return float(word)
    except ValueError:
        return None


def main(a_path, b_path):
    with open(a_path) as fa, open(b_path) as fb:
        a, b = fa.read().splitlines(), fb.read().splitlines()
    if len(a) != len(b):
        print(f"{len(a)} lines against {len(b)}")
        return 1
    for n, (la, lb) in enumerate(zip(a, b), 1):
        wa, wb = la.split(), lb.split()
        same = len(wa) == len(wb) and all(
            x == y or (value(x) is not None and value(x) == value(y)) for x, y in zip(wa, wb))
        if not same:
            print(f"line {n} differs:\n  {la}\n  {lb}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
