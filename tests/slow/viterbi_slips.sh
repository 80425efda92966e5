#!/bin/sh
# The first-order loop's mean time between cycle slips at loop SNR 4 and 5 dB against
# Viterbi's closed form (tests/core/sim/detector_white_noise_test.cpp), too long for every
# test run. Usage: tests/slow/viterbi_slips.sh [BUILD_DIR]
set -e
build=${1:-build}
exec "$build/tests/core_tests" --gtest_also_run_disabled_tests \
    --gtest_filter='*FirstOrderSlips*'
