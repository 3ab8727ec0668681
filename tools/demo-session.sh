#!/usr/bin/env bash
# demo-session.sh DOOR USERS_TOOL FOLDER: lays the demo board out in FOLDER and starts a local
# session on it with that door, under the board's name. The board is made afresh each time, so
# edits to demo/users.txt show at once.
set -euo pipefail

demo=$(cd "$(dirname "$0")/../demo" && pwd)
door=$(realpath "$1")
tool=$(realpath "$2")
board=$3

mkdir -p "$board/MWORK"
cp "$demo/QUIVEX.CFG" "$demo/TRIBBS.SYS" "$board/"
"$tool" build "$demo/users.txt" "$board/MWORK/USERS.DAT"

cd "$board"
# A local session reads no drop file: the farewell names the board as QUIVEX_BOARD does.
QUIVEX_BOARD="The Quivex Demo Board" exec "$door" /L
