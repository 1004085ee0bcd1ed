#!/usr/bin/python3
"""Start-up time and memory of vorn-desktop beside surf, loading the same fixture
portal page in the e2e environment (tests/e2e/e2e_harness.py; needs root).

Start-up: from the spawn of the process to the page's "loaded" beacon (posted at
the window's load event of https://www.horalis.example/u).
Memory: after the load and a short settle, the sum over the process and all its
descendants (WebKit's web and network processes) of Pss and Rss from
/proc/<pid>/smaps_rollup.

Each contender runs once to warm up, then --runs times, alternating; the medians
are printed with the ratio program / surf (goal: 1.2 or less for both). Never
pass/fail: the exit code is 0 whenever the measurements were taken.

Usage (as root): startup_memory.py [--program PATH] [--runs N] [--out DIR]
Without --program only surf is measured; a program that never loads the portal
is left out with its exit code and standard error.
"""

import argparse
import json
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # nothing generated in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import e2e_harness as h  # noqa: E402


def descendants(root):
    """root and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def memory_kib(root):
    """(Pss, Rss) in KiB summed over root's process tree, and the process names."""
    pss = rss = 0
    names = []
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
            with open(f"/proc/{pid}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            continue
    return pss, rss, names


def measure(env, name, argv, settle, timeout=60):
    process = env.spawn(argv, name=name)
    try:
        beacon = None
        deadline = time.monotonic() + timeout
        while beacon is None and time.monotonic() < deadline and process.alive():
            beacon = env.portal.wait_beacon(process.started, host=h.PORTAL_HOST, path="/u", timeout=0.5)
        if beacon is None:
            raise RuntimeError(f"{name} never loaded the portal (exit code {process.wait(0)}): "
                               f"{process.stderr()[-500:]}")
        startup_ms = (beacon[0] - process.started) * 1000.0
        time.sleep(settle)
        pss, rss, names = memory_kib(process.pid)
        return {"startup_ms": startup_ms, "pss_kib": pss, "rss_kib": rss, "processes": names}
    finally:
        process.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", help="the vorn-desktop executable")
    parser.add_argument("--surf", default="surf")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=1.5, help="seconds between the load and the memory reading")
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "bench-startup"))
    options = parser.parse_args()
    h.enter_namespace(timeout=1200)
    contenders = [("surf", [options.surf, h.PORTAL_URL])]
    if options.program:
        contenders.insert(0, ("vorn-desktop", [os.path.abspath(options.program)]))
    results = {name: [] for name, _ in contenders}
    with h.Environment(os.path.join(os.path.abspath(options.out), "work")) as env:
        for run in range(options.runs + 1):
            for name, argv in contenders:
                try:
                    sample = measure(env, name, argv, options.settle)
                except RuntimeError as e:
                    print(f"{name}: {e}", file=sys.stderr)
                    if name != "surf":
                        contenders = [c for c in contenders if c[0] != name]
                        results.pop(name, None)
                    continue
                if run > 0:  # the first run of each only warms up
                    results[name].append(sample)
                time.sleep(0.3)

    summary = {}
    print(f"{'':14}{'start-up ms':>14}{'Pss MiB':>10}{'Rss MiB':>10}   (median of {options.runs})")
    for name, samples in results.items():
        if not samples:
            continue
        row = {key: statistics.median(s[key] for s in samples) for key in ("startup_ms", "pss_kib", "rss_kib")}
        row["processes"] = samples[-1]["processes"]
        summary[name] = row
        print(f"{name:14}{row['startup_ms']:14.0f}{row['pss_kib'] / 1024:10.1f}{row['rss_kib'] / 1024:10.1f}"
              f"   {', '.join(row['processes'])}")
    if "vorn-desktop" in summary and "surf" in summary:
        a, b = summary["vorn-desktop"], summary["surf"]
        ratios = {k: a[k] / b[k] for k in ("startup_ms", "pss_kib", "rss_kib")}
        summary["ratio"] = ratios
        print(f"{'ratio':14}{ratios['startup_ms']:14.2f}{ratios['pss_kib']:10.2f}{ratios['rss_kib']:10.2f}"
              "   (vorn-desktop / surf; goal 1.2 or less)")
    with open(os.path.join(os.path.abspath(options.out), "startup_memory.json"), "w") as f:
        json.dump({"runs": options.runs, "samples": results, "summary": summary}, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
