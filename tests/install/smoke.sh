#!/usr/bin/env bash
# Runs the programs installed under PREFIX from an empty folder elsewhere: the data are where
# the programs look, the CLI designs and simulates, both programs print their version without a
# display, the GUI starts and loads its start logo from the installed data, the desktop entry
# and the AppStream entry are valid, the package's documents are there, both manual pages
# render, the CLI's names every subcommand and option of the installed CLI, and the bash
# completion offers them and their values.
#   smoke.sh PREFIX      (scripts/package.sh's package, installed: smoke.sh /usr)
set -euo pipefail
prefix="$(cd "$1" && pwd -P)"
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cli="$prefix/bin/phasewright-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/phasewright-smoke.XXXXXX")"
guiPid=""
StopGui() {
  # strace leaves its program running when it is stopped itself: stop the program, the first
  # process in the trace, and strace ends with it.
  [ -n "$guiPid" ] || return 0
  local tracee
  tracee="$(awk 'NR == 1 { print $1 }' "$work/gui.trace" 2>/dev/null || true)"
  if [ -n "$tracee" ]; then kill "$tracee" 2>/dev/null || true; else kill "$guiPid" 2>/dev/null || true; fi
  wait "$guiPid" 2>/dev/null || true
  guiPid=""
}
cleanup() {
  StopGui
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
Fail() {
  echo "smoke: $*" >&2
  failures=$((failures + 1))
}

# Every data file, as committed.
for f in "$src"/data/*; do
  cmp -s "$f" "$prefix/share/phasewright/$(basename "$f")" ||
    Fail "share/phasewright/$(basename "$f") missing or not the committed file"
done

mkdir "$work/run"
cd "$work/run"
"$cli" init >"$work/init.out" 2>&1 || Fail "init failed: $(cat "$work/init.out")"
[ -f PARAMS.TXT ] || Fail "init wrote no PARAMS.TXT in the working folder"
# The default loop's worked figure, and a run of the default simulation.
"$cli" design >"$work/design.out" 2>&1 || Fail "design failed: $(cat "$work/design.out")"
grep -q '^f3db: 4055\.08 Hz$' "$work/design.out" || Fail "design: $(cat "$work/design.out")"
"$cli" simulate --csv run.csv >"$work/sim.out" 2>&1 || Fail "simulate failed: $(cat "$work/sim.out")"
grep -q '^T = .* records 101$' "$work/sim.out" || Fail "simulate: $(cat "$work/sim.out")"
[ "$(wc -l <run.csv 2>/dev/null || echo 0)" -gt 101 ] || Fail "simulate wrote no CSV of 101 records"

# The Python module, where it was installed: the system's Python imports it from this empty
# folder (for a prefix other than /usr through PYTHONPATH) and designs the default loop.
pydir="$prefix/lib/python3/dist-packages"
if [ -d "$pydir/phasewright" ]; then
  pypath=""
  [ "$prefix" = /usr ] || pypath="$pydir"
  f3db="$(PYTHONPATH="$pypath" /usr/bin/python3 -c 'import phasewright as pw
print("%.2f" % pw.design(pw.defaults())["figures"]["f3db_hz"])' 2>&1)" ||
    Fail "python3 -c 'import phasewright' failed: $f3db"
  [ "$f3db" = 4055.08 ] || Fail "phasewright.design: f3db $f3db"
  for f in __init__.pyi py.typed; do
    [ -f "$pydir/phasewright/$f" ] || Fail "the Python package has no $f"
  done
fi

# The version, as scripts ask for it: no display needed, the same from both programs.
NoDisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
version="$(NoDisplay "$cli" --version 2>&1)" || Fail "phasewright-cli --version failed: $version"
[[ "$version" =~ ^phasewright-cli\ ([0-9]+\.[0-9]+\.[0-9]+)$ ]] || Fail "phasewright-cli --version: $version"
version="${BASH_REMATCH[1]:-}"

# The package's documents: the copyright file and the changelog of this version.
doc="$prefix/share/doc/phasewright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$doc/copyright" ||
  Fail "no machine-readable copyright file at $doc/copyright"
[ "$(gzip -dc "$doc/changelog.gz" 2>/dev/null | head -n 1)" = "phasewright ($version) unstable; urgency=medium" ] ||
  Fail "the changelog in $doc/changelog.gz does not begin with version $version"

# The GUI, offscreen in a folder without data: it must stay up and read start.bmp from the
# installed data folder (the About panel loads it while the main window is built).
gui="$prefix/bin/phasewright"
if [ -x "$gui" ]; then
  guiVersion="$(NoDisplay "$gui" --version 2>&1)" || Fail "phasewright --version failed: $guiVersion"
  [ "$guiVersion" = "phasewright $version" ] || Fail "phasewright --version: '$guiVersion', wanted 'phasewright $version'"
  mkdir "$work/gui"
  cd "$work/gui"
  QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=openat -o "$work/gui.trace" "$gui" \
    >"$work/gui.out" 2>&1 &
  guiPid=$!
  logo="\"$prefix/share/phasewright/start.bmp\", O_RDONLY"
  for _ in $(seq 100); do
    grep -q "$logo.* = [0-9]" "$work/gui.trace" 2>/dev/null && break
    kill -0 "$guiPid" 2>/dev/null || break
    sleep 0.2
  done
  grep -q "$logo.* = [0-9]" "$work/gui.trace" || Fail "the GUI did not open $prefix/share/phasewright/start.bmp"
  sleep 0.5
  kill -0 "$guiPid" 2>/dev/null || Fail "the GUI did not stay up: $(cat "$work/gui.out")"
  StopGui
  cd "$work/run"

  appId=org.phasewright.Phasewright
  desktop="$prefix/share/applications/$appId.desktop"
  desktop-file-validate "$desktop" || Fail "desktop-file-validate: $desktop"
  metainfo="$prefix/share/metainfo/$appId.metainfo.xml"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.out" 2>&1 ||
      Fail "appstreamcli validate $metainfo: $(cat "$work/appstream.out")"
  fi
  grep -q "<launchable type=\"desktop-id\">$appId.desktop</launchable>" "$metainfo" ||
    Fail "$metainfo does not launch $appId.desktop"
  grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metainfo" ||
    Fail "$metainfo has no release of version $version"
  exe="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
  [ -x "$prefix/bin/$exe" ] || Fail "the desktop entry starts $exe, which is not in bin/"
  icon="$(sed -n 's/^Icon=//p' "$desktop")"
  for size in 16 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png"
    file "$png" | grep -q "PNG image data, $size x $size," || Fail "no $size x $size icon at $png"
  done
fi

# The manual pages render without a warning, compressed as Debian wants them.
Man() {
  file -L "$1" | grep -q "gzip compressed data, max compression" || Fail "$1 is not compressed with gzip -9"
  MANWIDTH=200 man --warnings -l "$1" >"$2" 2>"$work/man.err" || Fail "man -l $1 failed"
  [ ! -s "$work/man.err" ] || Fail "man -l $1: $(cat "$work/man.err")"
}
# The desktop program's: its options and the CLI's page.
if [ -x "$gui" ]; then
  page="$prefix/share/man/man1/phasewright.1.gz"
  Man "$page" "$work/gui-man.txt"
  for o in --help --version; do
    grep -q -- "^ *\(-h, \)\?$o\b" "$work/gui-man.txt" || Fail "$page does not name $o"
  done
  grep -q 'phasewright-cli(1)' "$work/gui-man.txt" || Fail "$page does not point to phasewright-cli(1)"
fi
# The CLI's names every subcommand and option, each option as an entry of its own.
page="$prefix/share/man/man1/phasewright-cli.1.gz"
Man "$page" "$work/man.txt"
mapfile -t subcommands < <("$cli" --help | sed -n '/^Subcommands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ "${#subcommands[@]}" -gt 5 ] || Fail "the installed CLI lists no subcommands"
Options() { sed -n '/^Options:/,/^$/p' | grep -o '^  -[^ ]*' | tr ',' '\n' | sed 's/^ *//' | grep -v '^$' || true; }
for s in "${subcommands[@]}"; do
  # A subcommand's section runs from its heading to the next one.
  section="$(sed -n "/^   $s\$/,/^   [a-z]/p" "$work/man.txt")"
  [ -n "$section" ] || Fail "the manual page has no section for $s"
  for o in $("$cli" "$s" --help | Options); do
    grep -q -- "$o\b" <<<"$section" || Fail "the manual page does not name $s $o"
  done
done
for o in $("$cli" --help | Options); do
  grep -q -- "$o\b" "$work/man.txt" || Fail "the manual page does not name $o"
done
# CLI11 writes "--protocol Excludes: --json" before the description: two options, one entry
# each, the exclusion beside the name.
simulate="$(sed -n '/^   simulate$/,/^   [a-z]/p' "$work/man.txt")"
for o in --protocol --json; do
  grep -Eq -- "^       $o( |$)" <<<"$simulate" || Fail "the manual page has no entry for simulate $o"
done
! grep -q 'Excludes:' "$work/man.txt" || Fail "the manual page shows CLI11's 'Excludes:' as text: $(grep 'Excludes:' "$work/man.txt")"
# Every exit status a script sees, examples, and where to read on.
status="$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$work/man.txt")"
for code in 0 1 2 130; do
  grep -Eq "^       $code +[A-Z]" <<<"$status" || Fail "the manual page's EXIT STATUS has no $code"
done
grep -q '^EXAMPLES$' "$work/man.txt" || Fail "the manual page has no EXAMPLES"
grep -A1 '^SEE ALSO$' "$work/man.txt" | grep -q 'phasewright(1), ngspice(1)' ||
  Fail "the manual page's SEE ALSO does not name phasewright(1) and ngspice(1)"

# Completion: what bash offers after the words typed so far, with the word breaks given (bash's
# own hold "=", which splits KEY=VALUE into three words and leaves only VALUE to complete).
completion="$prefix/share/bash-completion/completions/phasewright-cli"
Complete() {
  bash -c '
    source "$1"
    COMP_WORDBREAKS="$2"
    COMP_LINE="$3"; COMP_POINT=${#COMP_LINE}
    split="$COMP_LINE"
    [[ "$COMP_WORDBREAKS" == *=* ]] && split="${split//=/ = }"
    read -ra COMP_WORDS <<<"$split"
    [[ "$split" == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _phasewright_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort | tr '\n' ' ' | sed 's/ $//'
}
while IFS='|' read -r breaks line want; do
  [ "$breaks" = space ] && breaks=" " || breaks=" =:"
  got="$(Complete "$breaks" "$line")"
  [ "$got" = "$want" ] || Fail "completion of '$line': '$got', wanted '$want'"
done <<'CASES'
space|phasewright-cli si|simulate
space|phasewright-cli --params P.TXT de|design
space|phasewright-cli simulate --phi|--phi-step
space|phasewright-cli design --|--as-built --calc-filter --help --json --save --tf
space|phasewright-cli set Tau|Tau1= Tau2= Tau3= Tau4= Tau5=
space|phasewright-cli set Kd=1 detector=|detector=EXOR detector=JK detector=PFD
space|phasewright-cli set order=|order=1 order=2 order=3 order=4 order=5
bash|phasewright-cli set detector=|EXOR JK PFD
bash|phasewright-cli set Kd=1 filter=active-|active-lead-lag active-pi
bash|phasewright-cli set SimulT|SimulT=
space|phasewright-cli components --c1-unit |F mF nF pF uF
bash|phasewright-cli report out.pdf --c4-unit n|nF
space|phasewright-cli components --c1 |
space|phasewright-cli simulate --time |
space|phasewright-cli sweep --measure |freq-error freq-lock-time lock-time locked phase-rms slips
space|phasewright-cli montecarlo --runs 10 --measure lock-time,s|lock-time,slips
space|phasewright-cli sweep Tau|Tau1= Tau2= Tau3= Tau4= Tau5=
space|phasewright-cli sweep d|df= dphi=
bash|phasewright-cli sweep --noise SN|SNR=
bash|phasewright-cli sweep Kd=0:1:3 NoiseB|NoiseBW=
space|phasewright-cli sweep detector|
space|phasewright-cli --params PAR|PARAMS.TXT
space|phasewright-cli simulate --csv ru|run.csv
space|phasewright-cli components --spice ru|run.csv
space|phasewright-cli sweep --summary ru|run.csv
space|phasewright-cli report ru|run.csv
space|phasewright-cli design ru|
CASES

if ((failures)); then
  echo "smoke: $failures problems with the programs installed under $prefix" >&2
  exit 1
fi
echo "smoke: the programs installed under $prefix work"
