#!/usr/bin/env bash
# The pad reader: samples per second read, mapped, classified and emitted (direct and queued to the GUI
# thread), the delay from a read to the GUI slot at a pad's pace, and the idle loop's processor share;
# each beside bare Qt measured in the same run, with the ratio and whether the target is met.
set -euo pipefail
build=$1
QT_QPA_PLATFORM=offscreen exec "$build/bench/bench_signdevice"
