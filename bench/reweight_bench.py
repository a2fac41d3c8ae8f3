"""Events per second per core of kelvor.reweight, for a 100-replica NNPDF 2.0
set (101 members) and a 41-member MSTW set written by kelvor-mkset.

    PYTHONPATH=build/python python3 bench/reweight_bench.py [--events N] [--workers W]
        [--mkset build/tools/kelvor-mkset]

The numpy call runs on one core (its loop holds the library lock; the library's
slot interface is single-threaded). With --workers W, the same events as Dask
arrays on a distributed.LocalCluster of W one-thread worker processes; the
rate per core is then the rate over W. The cluster's start and each worker's
loading of the set are not timed (a warm-up pass first)."""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

import kelvor

SETS = (("nnpdf20", 100, "NNPDF 2.0, 100 replicas"), ("mstw", 40, "MSTW, 41 members"))
CODES = np.array([21, 1, 2, 3, 4, 5, -1, -2, -3, -4, -5])


def events(n, seed=1):
    rng = np.random.default_rng(seed)
    tau = np.exp(rng.uniform(np.log(1e-6), np.log(0.25), n))
    y = rng.uniform(-1.0, 1.0, n) * 0.5 * np.log(1.0 / tau)
    x1, x2 = np.sqrt(tau) * np.exp(y), np.sqrt(tau) * np.exp(-y)
    Q = np.clip(np.sqrt(tau) * 13000.0, 5.0, 5000.0)
    return x1, x2, Q, rng.choice(CODES, n), rng.choice(CODES, n)


def rate(call, n, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return n / best


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--events", type=int, default=200000)
    p.add_argument("--workers", type=int, default=0)
    p.add_argument("--mkset", default=os.environ.get("KELVOR_MKSET", "build/tools/kelvor-mkset"))
    args = p.parse_args()
    sample = events(args.events)
    # events at x near 1, where the densities vanish, have no weights; they are few
    warnings.simplefilter("ignore", kelvor.ZeroReferenceWarning)
    with tempfile.TemporaryDirectory(prefix="kelvor-reweight-bench-") as d:
        for family, members, what in SETS:
            path = os.path.join(d, f"{family}.set")
            subprocess.run([args.mkset, family, path, f"--members={members}"], check=True)
            with kelvor.Set(path) as s:
                # the module shares the events out over the cores, a thread
                # per 2048 events at least
                threads = max(1, min(os.cpu_count() or 1, args.events // 2048, 64))
                total = rate(lambda: kelvor.reweight(s, *sample), args.events)
                per_core = total / threads
                print(f"{what}: numpy, {threads} threads: {total:12.0f} events/s, "
                      f"{per_core:12.0f} per core ({per_core * s.members:.3g} member weights/s)")
                if args.workers:
                    print(f"{what}: Dask, {args.workers} workers: "
                          f"{dask_rate(s, sample, args.workers) / args.workers:12.0f} "
                          "events/s per core")
    return 0


def dask_rate(s, sample, workers):
    import dask.array as da
    import distributed

    chunk = max(1, len(sample[0]) // (4 * workers))
    arrays = [da.from_array(a, chunks=chunk) for a in sample]
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        arrays = client.persist(arrays)
        distributed.wait(arrays)
        client.run(cached, s.path)  # each worker opens the set before the clock starts
        w = kelvor.reweight(s, *arrays)
        # the sum, so that the weights stay on the workers; once, since the
        # scheduler may keep a result it has just computed
        return rate(lambda: client.compute(w.sum(), sync=True), len(sample[0]), repeats=1)


def cached(path):
    import importlib
    importlib.import_module("kelvor.reweight")._cached(path)


if __name__ == "__main__":
    sys.exit(main())
