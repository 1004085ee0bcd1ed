#!/usr/bin/python3
"""Bridge round-trip time of vorn-desktop: the fixture portal page calls
report_portal_status --calls times in a row (after a warm-up) and times each
call in the page with performance.now(); prints the median, the 95th percentile
and the mean (whole loop / calls). Never pass/fail.

WebKit coarsens performance.now() (to 1 ms here), which is coarser than one
call, so the calls are also timed in blocks of ten: the median and 95th
percentile of those blocks, divided by ten, are the figures to read when the
clock's resolution is shown as 1 ms.

Usage (as root): bridge_roundtrip.py --program PATH [--calls N] [--out DIR]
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

LOOP_JS = """
const status = {status: {loggedIn: true, teacherName: "김선생", realtime: "connected"}};
for (let i = 0; i < %(warmup)d; i++) await window.__VORN__.invoke("report_portal_status", status);
const times = new Array(%(calls)d);
let begin = performance.now();
for (let i = 0; i < times.length; i++) {
  const t = performance.now();
  await window.__VORN__.invoke("report_portal_status", status);
  times[i] = performance.now() - t;
}
const total = performance.now() - begin;
const blocks = [];
for (let b = 0; b < times.length / 10; b++) {
  const t = performance.now();
  for (let i = 0; i < 10; i++) await window.__VORN__.invoke("report_portal_status", status);
  blocks.push((performance.now() - t) / 10);
}
let tick = Infinity;
for (let i = 0; i < 200; i++) {
  const a = performance.now();
  let b = performance.now();
  while (b === a) b = performance.now();
  tick = Math.min(tick, b - a);
}
return {times: times, total: total, blocks: blocks, tick: tick};
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(fraction * len(ordered)) - 1))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--warmup", type=int, default=50)
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "bench-bridge"))
    options = parser.parse_args()
    h.enter_namespace(timeout=600)
    with h.Environment(os.path.join(os.path.abspath(options.out), "work")) as env:
        started = time.monotonic()
        process = env.spawn([os.path.abspath(options.program)], name="program")
        page = None
        while page is None and process.alive() and time.monotonic() - started < 60:
            page = env.portal.wait_page(host=h.PORTAL_HOST, path="/u", since_time=started, timeout=0.5)
        if page is None:
            print(f"the program never showed the portal (exit code {process.wait(0)})", file=sys.stderr)
            return 1
        status, value = env.portal.run(page, LOOP_JS % {"calls": options.calls, "warmup": options.warmup},
                                       timeout=300)
    if status != "ok":
        print(f"the loop did not finish: {status} {value}", file=sys.stderr)
        return 1
    times, blocks = value["times"], value["blocks"]
    summary = {"calls": len(times), "clock_resolution_ms": value["tick"],
               "median_ms": statistics.median(times), "p95_ms": percentile(times, 0.95),
               "mean_ms": value["total"] / len(times),
               "block_median_ms": statistics.median(blocks), "block_p95_ms": percentile(blocks, 0.95)}
    print(f"report_portal_status round trip, {summary['calls']} calls "
          f"(page clock resolution {summary['clock_resolution_ms']:.3f} ms):")
    print(f"  each call:          median {summary['median_ms']:.3f} ms, p95 {summary['p95_ms']:.3f} ms")
    print(f"  blocks of ten / 10: median {summary['block_median_ms']:.3f} ms, "
          f"p95 {summary['block_p95_ms']:.3f} ms")
    print(f"  mean:               {summary['mean_ms']:.3f} ms")
    with open(os.path.join(os.path.abspath(options.out), "bridge_roundtrip.json"), "w") as f:
        json.dump({"summary": summary, "times_ms": times, "blocks_ms": blocks}, f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
