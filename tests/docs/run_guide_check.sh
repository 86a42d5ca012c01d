#!/usr/bin/env bash
# The guide check passes on the Chinese guide, and names every fault of a
# guide that has drifted from the program (so a passing run means something).
# Usage: run_guide_check.sh SOURCE_ROOT
set -uo pipefail
src=$1
check=$src/tests/docs/check_guide_texts.py
python3 "$check" "$src" "$src"/docs/zh-CN/*.md || { echo "FAIL: the guide quotes texts the programs do not show"; exit 1; }

drifted=$src/tests/docs/drifted_guide.md
said=$(python3 "$check" "$src" "$drifted")
[ $? = 1 ] || { echo "FAIL: the check passed a drifted guide"; exit 1; }
for want in ':6: 「开始」' ':7: 「暂停..」' ':8: 「完成！共扫描文件12个，发现病毒3只。」' \
  ':9: 「扫描x个文件.发现0个病毒.删除0个病毒」' ':12: not a scan log line' ':13: not a scan log line' \
  'the button 「删 除 病 毒」 is not quoted'; do
  grep -qF "$want" <<<"$said" || { echo "FAIL: the check did not report $want; it said:"; echo "$said"; exit 1; }
done
echo "PASS: the guide quotes only the programs' texts; a drifted guide is caught"
