#!/usr/bin/env bash
# Renders every screen of the game headless on a fixed clock and writes one
# PNG per screen and popup state plus overview.png, all of them side by side
# (and overview-small.png, the README's docs/screens.png).
#
#   bash scripts/contact-sheet.sh [OUT_DIR]      (default: build/contact-sheet)
#
# Uses the built game, server and sheet helper of TINDARELS_BUILD (default
# build/). Each screen starts from record files written for it; the battle
# screens and the more-games screen talk to a tindarels-server of their own
# on a free loopback port, with a database in a temporary folder. Exits
# non-zero, naming the screen, when a run fails or a picture is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINDARELS_BUILD:-$root/build}
out=${1:-$build/contact-sheet}
game=$build/tindarels
server=$build/tindarels-server
sheet=$build/tools/contactsheet/tindarels_sheet
for tool in "$game" "$server" "$sheet"; do
  [ -x "$tool" ] || { echo "contact-sheet: $tool is not built (cmake --build build)" >&2; exit 1; }
done

clock=1700000000
me=70000000028  # the player of every screen: the ID a first start on this clock makes
work=$(mktemp -d "${TMPDIR:-/tmp}/tindarels-sheet.XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"
rm -f "$out"/*.png
export SDL_AUDIODRIVER=dummy

# ---- the server: battles and the advertisement ---------------------------------------------
# The output file exists before the server starts: the background child opens its redirect in its
# own time, and reading a file that is not there yet would end the script.
: >"$work/server.out"
"$server" --port 0 --db "$work/server.db" --ad-dir "$build/assets" --quiet >>"$work/server.out" 2>&1 &
server_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "contact-sheet: the server did not start" >&2; cat "$work/server.out" >&2; exit 1; }
base=http://127.0.0.1:$port

# A five-player battle on the first machine: three others, one without a name
# (the standing shows its masked ID), then the player, who joins it.
end=$((clock + 900))
ask() { curl -fsS "$base/Tindarels/$1"; }
seat() { ask "InsertScore.php?userID=$1&symbolType=1&maxPlayers=5&userStartTime=$end&status=1" |
  sed -n 's/.*"Result":"\([^"]*\)".*/\1/p'; }
battle=$(seat 7000108123)
[ -n "$battle" ] || { echo "contact-sheet: the server opened no battle" >&2; exit 1; }
for other in "7000108123::18500" "7000233411:Marina:42750" "7000377190:Gold%20Rush:9300"; do
  IFS=: read -r id name score <<<"$other"
  [ "$id" = 7000108123 ] || seat "$id" >/dev/null
  ask "updateScore.php?userID=$id&uniqueID=$battle&gold=$score&userStartTime=$end&userName=$name&status=2" >/dev/null
done
# The server binds the player's ID to the first key it sees: every run plays with this one.
key=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
[ "$(seat "$me&key=$key")" = "$battle" ] || { echo "contact-sheet: the player was seated elsewhere" >&2; exit 1; }

# ---- one screen -----------------------------------------------------------------------------
# screen NAME SCENE CLOCK 'EVENTS' [RECORD-KIND FIELD=VALUE ...]...
# EVENTS are script lines separated by ';'; "shot NAME" writes OUT/NAME.png. Screens that
# wait for the server "settle" first, so their pictures do not depend on how fast it answers.
# Record kinds: player, battle, history (the words after each kind go to the
# sheet helper until the next kind).
names=()
runs=()
run_pids=()
screen() {
  local name=$1 scene=$2 at=$3 events=$4
  shift 4
  local data=$work/$name
  mkdir -p "$data"
  (umask 077 && echo "$key" >"$data/player.key")
  local kind= args=()
  flush() {
    if [ -n "$kind" ]; then
      local file
      case $kind in
        player) file=Tindarels.dat ;;
        battle) file=TindarelBattle.dat ;;
        history) file=TindarelRankingInfoResult.dat ;;
      esac
      "$sheet" "$kind" "$data/$file" "${args[@]}" || { echo "contact-sheet: $name: bad $kind record" >&2; exit 1; }
    fi
    args=()
  }
  for word in "$@"; do
    case $word in
      player | battle | history) flush; kind=$word ;;
      *) args+=("$word") ;;
    esac
  done
  flush
  tr ';' '\n' <<<"$events" | sed -e 's/^ *//' -e "s|shot \([A-Za-z0-9_-]*\)|shot $out/\1.png|" >"$data/script.txt"
  for shot in $(sed -n 's|.*shot .*/\([A-Za-z0-9_-]*\)\.png|\1|p' "$data/script.txt"); do names+=("$shot"); done
  (
    rc=0
    "$game" --headless --data-dir "$data" --server "$base" --ad-server "$base" --clock "$at" \
      --scene "$scene" --script "$data/script.txt" >"$data/run.log" 2>&1 || rc=$?
    echo "$rc" >"$data/exit"
  ) &
  runs+=("$name")
  run_pids+=("$!")
  # At most eight runs at a time.
  while (($(jobs -rp | wc -l) > 8)); do wait -n || true; done
}

player=(player userID=$me userName=Player registered=1 gold=125000 coin=480 spinCount=30
  effectOn=1 musicOn=1 notifyOn=1 lineCount=9 betIndex=3 "nextBonusTime=$((clock + 5025))")
machine() { echo "${player[@]}" SymbolType="$1"; }

# ---- lobby ----------------------------------------------------------------------------------
screen lobby-first-start HelloWorld $clock '1 settle; 40 shot lobby-first-start'
screen lobby HelloWorld $clock '40 shot lobby' "${player[@]}"
screen lobby-options HelloWorld $clock '10 tap 610 48; 40 shot lobby-options' "${player[@]}"
screen lobby-shop HelloWorld $clock '10 tap 353 144; 40 shot lobby-shop' "${player[@]}"
screen lobby-profile HelloWorld $clock '10 tap 353 48; 40 shot lobby-profile' "${player[@]}"
screen lobby-exit HelloWorld $clock '10 back; 40 shot lobby-exit' "${player[@]}"

# ---- the four machines ----------------------------------------------------------------------
for m in 1 2 3 4; do
  screen machine-$m CasinoSlot $clock "30 shot machine-$m" $(machine $m)
done
screen machine-spinning CasinoSlot $clock '10 tap 387 47; 40 shot machine-spinning' $(machine 1)
# These clocks give a first spin that wins 100 (a big win) and 3,000 (a super win).
screen machine-big-win CasinoSlot 1700000195 '10 tap 387 47; 250 shot machine-big-win' $(machine 1)
screen machine-super-win CasinoSlot 1700000026 \
  '10 tap 387 47; 250 shot machine-super-win; 500 shot machine-lines' $(machine 1)
screen machine-free-spins CasinoSlot $clock '30 shot machine-free-spins' $(machine 2) freeSpins=7
screen machine-pay-table CasinoSlot $clock \
  '10 tap 172 670; 30 shot machine-pays; 40 tap 360 900; 60 shot machine-pay-lines;
   70 tap 360 900; 90 shot machine-pay-rules; 100 tap 360 900; 120 shot machine-pay-help' $(machine 3)
screen machine-leave CasinoSlot $clock '10 tap 285 672; 30 shot machine-leave' $(machine 4)
screen machine-shop CasinoSlot $clock '10 tap 57 670; 30 shot machine-shop' $(machine 1)
# A price touched: the store works on it (a headless store waits for the script).
screen machine-shop-buying CasinoSlot $clock '10 tap 57 670; 20 tap 600 900; 40 shot machine-shop-buying' $(machine 1)
screen machine-not-enough CasinoSlot $clock '30 shot machine-not-enough' $(machine 1) gold=5 spinCount=0

# ---- card game and treasure -----------------------------------------------------------------
cards=("${player[@]}" SymbolType=1 WinGold=500)
# On this clock the fifth card is red.
screen cards MiniGame $clock '30 shot cards' "${cards[@]}"
screen cards-win MiniGame $clock '10 tap 160 82; 120 tap 600 596; 150 shot cards-win' "${cards[@]}"
screen cards-loss MiniGame $clock '10 tap 160 187; 100 shot cards-loss' "${cards[@]}"
screen cards-retry MiniGame $clock '10 tap 160 187; 100 tap 226 832; 200 shot cards-retry' "${cards[@]}"
# Nine guesses, each loss paid for again: the history fills three rows.
guesses=''
f=10
for _ in 1 2 3 4 5 6 7 8 9; do
  guesses+="$f tap 160 82; $((f + 100)) tap 226 832; "
  f=$((f + 200))
done
screen cards-history MiniGame $clock "${guesses}$f shot cards-history" "${cards[@]}" coin=100000
boxes=''
f=10
for rc in "0 0" "1 1" "2 2" "3 3" "0 4" "2 0" "3 1" "1 3" "0 2" "2 4" "3 0" "1 0" "3 4" "0 1"; do
  read -r r c <<<"$rc"
  boxes+="$f tap $((40 + 127 * c + 61)) $((100 + 115 * r + 55)); "
  f=$((f + 15))
done
screen treasure MiniGameTreasure $clock "20 shot treasure; 30 tap 101 155; 45 tap 228 270; 60 tap 355 385; 75 shot treasure-open" \
  "${player[@]}" SymbolType=2
screen treasure-won MiniGameTreasure $clock "${boxes}300 shot treasure-won" "${player[@]}" SymbolType=2
# At the top bet the prizes have four digits; six boxes open, none three alike yet.
screen treasure-top-bet MiniGameTreasure $clock "$(cut -d';' -f1-6 <<<"$boxes"); 200 shot treasure-top-bet" \
  "${player[@]}" SymbolType=4 betIndex=9

# ---- battles --------------------------------------------------------------------------------
screen battle-lobby BattleMode $clock '40 shot battle-lobby' "${player[@]}"
screen battle-buy-in BattleMode $clock '20 tap 505 740; 100 shot battle-buy-in' "${player[@]}" gold=500
back_from_bonus=(battle userID=$me uniqueID=$battle battleCoin=320 battleSpins=14 gold=23100
  userStartTime=$end SymbolType=1 maxPlayers=5 lineCount=9 Bet=9 Battle=1 status=2 buyIn=5000)
screen battle-machine SlotBattle $clock '1 settle; 150 shot battle-machine' "${player[@]}" "${back_from_bonus[@]}"
screen battle-free-spins SlotBattle $clock '1 settle; 400 shot battle-free-spins' "${player[@]}" "${back_from_bonus[@]}" freeSpins=6
screen battle-time-over SlotBattle $((end - 2)) '1 settle; 200 shot battle-time-over' "${player[@]}" "${back_from_bonus[@]}"

# ---- ranking and more games -----------------------------------------------------------------
standing=(player=7000233411,Marina,42750 player=$me,Player,23100 player=7000108123,,18500
  player=7000377190,Gold\ Rush,9300 player=7000411235,Ace,8800 player=7000512906,,7250
  player=7000600010,Lucky,5100 player=7000712345,Zed,3900 player=7000899999,,1200
  player=7000900123,Nina,300)
entry=(userID=$me uniqueID=$battle SymbolType=1 maxPlayers=10 playerCount=10 buyIn=10000)
screen ranking-provisional MyRankingInfo $clock '1 settle; 30 shot ranking-provisional' "${player[@]}" \
  history count=2 entry=1 "${entry[@]}" userStartTime=$((clock - 90000)) SymbolType=3 \
  entry=2 "${entry[@]}" userStartTime=$((clock + 600)) "${standing[@]}"
screen ranking-final MyRankingInfo $clock '1 settle; 30 shot ranking-final' "${player[@]}" \
  history count=1 entry=1 "${entry[@]}" userStartTime=$((clock - 3000)) "${standing[@]}"
screen more-games MoreGame $clock '1 settle; 90 shot more-games' "${player[@]}"

# ---- wait, check, compose -------------------------------------------------------------------
status=0
for pid in "${run_pids[@]}"; do wait "$pid" || true; done
for run in "${runs[@]}"; do
  if [ "$(cat "$work/$run/exit" 2>/dev/null)" != 0 ]; then
    # The terminal holds warnings and errors only; the log file holds what the game did too.
    echo "contact-sheet: the run of $run failed; its warnings and the end of its log:" >&2
    tail -5 "$work/$run/run.log" >&2
    tail -15 "$work/$run/tindarels.log" >&2 2>/dev/null || true
    status=1
  fi
done
pictures=()
for n in "${names[@]}"; do
  if [ -s "$out/$n.png" ]; then pictures+=("$out/$n.png"); else echo "contact-sheet: no $n.png" >&2; status=1; fi
done
((status == 0)) || exit 1
"$sheet" overview "$out/overview.png" 8 "${pictures[@]}"
# The README's docs/screens.png is this one.
"$sheet" overview --small "$out/overview-small.png" 8 "${pictures[@]}"
echo "contact-sheet: ${#pictures[@]} screens, overview.png and overview-small.png in $out"
