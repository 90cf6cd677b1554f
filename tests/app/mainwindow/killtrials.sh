#!/usr/bin/env bash
# The long kill trial: builds the window tests and the kill-trial driver and
# runs the trials with ROUNDS kills at random moments (besides the kills at
# each rename). SEED repeats an earlier run; without it one is drawn and
# printed. A failing round keeps its trial folder and names it.
#
#   tests/app/mainwindow/killtrials.sh ROUNDS [SEED]
set -euo pipefail
rounds=${1:?usage: killtrials.sh ROUNDS [SEED]}
seed=${2:-$(( (RANDOM << 15 | RANDOM) % 1000000000 ))}
source "$(dirname "${BASH_SOURCE[0]}")/../../../tools/env.sh"
build_targets test_app_mainwindow acutix-killtrial
echo "Kill trial: $rounds rounds, seed $seed"
ACUTIX_KILLTRIAL_ROUNDS=$rounds ACUTIX_KILLTRIAL_SEED=$seed QT_QPA_PLATFORM=offscreen \
  "$build/tests/app/mainwindow/test_app_mainwindow" --gtest_filter='KillTrial.*'
