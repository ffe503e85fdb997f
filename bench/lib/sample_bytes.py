"""Samples a network interface's byte counter of this network namespace until it is stopped,
for the throughput-over-time plots of bench/run (bench/lib/plot.py draws them).

    /usr/bin/python3 sample_bytes.py OUT INTERVAL DEVICE COUNTER

COUNTER is rx_bytes or tx_bytes. OUT gets one line per sample, "SECONDS BYTES", with seconds
from the sampler's start and bytes as the counter went; the file is complete once the process
has ended on SIGTERM or SIGINT. A first line is written at once, so that a caller can wait for
it before starting what it measures.
"""

import signal
import sys
import time


def main():
    out, interval, device, counter = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]
    path = "/sys/class/net/%s/statistics/%s" % (device, counter)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    start = time.monotonic()
    samples = []
    with open(path, "rb", buffering=0) as source, open(out, "w") as sink:

        def sample():
            source.seek(0)
            samples.append("%.4f %s" % (time.monotonic() - start, source.read().decode().strip()))

        sample()
        sink.write(samples.pop() + "\n")
        sink.flush()
        next_at = start
        while not stop:
            next_at += interval
            delay = next_at - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            sample()
        sample()
        sink.write("".join(line + "\n" for line in samples))


if __name__ == "__main__":
    main()
