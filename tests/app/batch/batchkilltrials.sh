#!/usr/bin/env bash
# The long kill trial of the batch run: builds the batch tests and their
# driver and kills ROUNDS batch runs at random moments (besides the kills
# where a result waits for its name). SEED repeats an earlier run; without it
# one is drawn and printed. A failing round keeps its trial folder and names
# it.
#
#   tests/app/batch/batchkilltrials.sh ROUNDS [SEED [EXTENSION]]
set -euo pipefail
rounds=${1:?usage: batchkilltrials.sh ROUNDS [SEED]}
seed=${2:-$(( (RANDOM << 15 | RANDOM) % 1000000000 ))}
format=${3:-.jpg}
source "$(dirname "${BASH_SOURCE[0]}")/../../../tools/env.sh"
build_targets test_app_batch acutix-batchkilltrial
echo "Batch kill trial: $rounds rounds, seed $seed, format $format"
ACUTIX_BATCH_KILLTRIAL_ROUNDS=$rounds ACUTIX_BATCH_KILLTRIAL_SEED=$seed ACUTIX_BATCH_KILLTRIAL_FORMAT=$format \
  QT_QPA_PLATFORM=offscreen \
  "$build/tests/app/batch/test_app_batch" --gtest_filter='BatchKillTrial.*'
