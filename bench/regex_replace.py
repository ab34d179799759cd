# The global replace benchmark's text in Python, for a side-by-side figure:
# the same megabyte as array_string_bench.cpp's LongText (an "a" in every
# ten bytes, "needle" at the end), every "a" replaced by "b" with re.sub;
# each run is timed with time.process_time. Prints the mean milliseconds
# over the runs. Argument: the number of runs (default 5).
import re
import sys
import time

SIZE = 1 << 20
runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5

body = "bcdefghija" * ((SIZE - 6) // 10)
text = body + "b" * (SIZE - 6 - len(body)) + "needle"
pattern = re.compile("a")

total = 0.0
for _ in range(runs):
    start = time.process_time()
    out = pattern.sub("b", text)
    total += time.process_time() - start
assert len(out) == SIZE and "a" not in out[:-6]
print("%.6f" % (total / runs * 1000))
