#!/bin/bash
# SPDX-License-Identifier: MIT
# kt26ctl get hardware_id RUNS times against kt26sim with SIMOPTIONS: prints NAME|runs|exit 0|wrong at
# exit 0 (an output other than EXPECT, by default the module's ID as kt26ctl prints it).
# Usage: scripts/autosend-bench.sh BUILD RUNS NAME -- SIMOPTIONS...
B=$1; N=$2; NAME=$3; shift 4
X=$(mktemp -d /tmp/asb.XXXX); export XDG_CONFIG_HOME=$X XDG_DATA_HOME=$X/data
"$B"/kt26sim "$@" > $X/sim.out 2> $X/sim.err & SP=$!
for i in $(seq 50); do grep -q ready $X/sim.out && break; sleep 0.1; done
P=$(head -1 $X/sim.out | awk '{print $3}')
ok=0; wrong=0
for i in $(seq $N); do
  out=$("$B"/cli/kt26ctl -p $P get hardware_id 2>/dev/null); e=$?
  if [ $e -eq 0 ]; then ok=$((ok+1)); [ "$out" != "${EXPECT:-hardware_id  0x1234}" ] && wrong=$((wrong+1)); fi
done
kill $SP; wait $SP 2>/dev/null; rm -rf $X
echo "$NAME|$N|$ok|$wrong"
