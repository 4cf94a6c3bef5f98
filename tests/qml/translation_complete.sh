#!/usr/bin/env bash
# Collects the translatable texts of every source folder afresh (lupdate into a scratch copy of
# the Turkish translation) and fails on any text that has no finished Turkish, so that a text
# added anywhere without its translation is caught.
# Usage: translation_complete.sh <lupdate> <source root> <turkish.ts>
set -euo pipefail
lupdate=$1 root=$2 ts=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$ts" "$scratch/turkish.ts"
folders=()
for folder in app controller link maintenance platform plot qml settings viewmodels; do
  folders+=("$root/$folder")
done
"$lupdate" -silent -no-obsolete -locations none -extensions cpp,h,qml "${folders[@]}" \
  -ts "$scratch/turkish.ts"
python3 - "$scratch/turkish.ts" <<'PY'
import sys
import xml.etree.ElementTree as ET
missing = []
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        translation = message.find("translation")
        if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete") \
                or not (translation.text or "").strip():
            missing.append(f"{name}: {message.findtext('source')!r}")
for line in missing:
    print("no finished Turkish:", line)
sys.exit(1 if missing else 0)
PY
