#!/usr/bin/env bash
# Writes the manual page and the bash completion of phasewright-cli from the program itself: its
# --help, each subcommand's --help, and the keys that `set` accepts. Run at build time, so that
# neither can fall behind the program.
#   make-cli-docs.sh CLI VERSION OUTDIR  ->  OUTDIR/phasewright-cli.1, OUTDIR/phasewright-cli.bash
set -euo pipefail
cli="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
version="$2"
out="$3"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$cli" --help >"$work/top"
# CLI11 lists each subcommand as "  name   description" under "Subcommands:".
mapfile -t subcommands < <(sed -n '/^Subcommands:/,/^$/p' "$work/top" | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ "${#subcommands[@]}" -gt 0 ] || {
  echo "make-cli-docs: no subcommands in $cli --help" >&2
  exit 1
}
for s in "${subcommands[@]}"; do "$cli" "$s" --help >"$work/sub-$s"; done

# Options of one help text, one per line, e.g. "--phi-step".
Options() { sed -n '/^Options:/,/^$/p' "$1" | grep -o '^  -[^ ]*' | tr ',' '\n' | sed 's/^ *//' | grep -v '^$' || true; }

# roff text: backslashes doubled, minus signs as \-, no line that starts with a dot.
Roff() { sed -e 's/\\/\\\\/g' -e 's/-/\\-/g' -e 's/^\./\\\&./'; }

# A help block ("Options:" or "Positionals:") as tagged paragraphs: "  OPTION   TEXT", or OPTION alone
# on its line with TEXT indented below it.
Block() {
  sed -n "/^$2:/,/^\$/p" "$1" | sed '1d;/^$/d' | awk '
    /^  [^ ]/ {
      line = substr($0, 3)
      n = match(line, /  +/)
      if (n) { option = substr(line, 1, n - 1); text = substr(line, n + RLENGTH) }
      else { option = line; text = "" }
      print ".TP"; print "\\fB" option "\\fR"; if (text != "") print text
      next
    }
    { sub(/^ +/, ""); print }' | sed -e 's/-/\\-/g'
}

{
  echo ".TH PHASEWRIGHT-CLI 1 \"\" \"Phasewright $version\" \"User Commands\""
  echo ".SH NAME"
  echo "phasewright\\-cli \\- design and simulate phase\\-locked loops from the command line"
  echo ".SH SYNOPSIS"
  echo ".B phasewright\\-cli"
  echo "[\\fB\\-\\-params\\fR \\fIFILE\\fR] \\fISUBCOMMAND\\fR [\\fIOPTIONS\\fR]"
  echo ".SH DESCRIPTION"
  sed -n '1,/^Usage:/p' "$work/top" | sed '$d' | Roff
  echo ".PP"
  echo "Every subcommand reads or writes the parameter file; the graphical program,"
  echo ".BR phasewright ,"
  echo "reads the same file from its working folder at start\\-up."
  echo ".SH OPTIONS"
  Block "$work/top" Options
  echo ".SH SUBCOMMANDS"
  for s in "${subcommands[@]}"; do
    echo ".SS $s"
    sed -n '1,/^Usage:/p' "$work/sub-$s" | sed '$d' | Roff
    echo ".PP"
    echo "Usage: $(sed -n 's/^Usage: //p' "$work/sub-$s" | Roff)"
    if grep -q '^Positionals:' "$work/sub-$s"; then Block "$work/sub-$s" Positionals; fi
    Block "$work/sub-$s" Options
  done
  echo ".SH EXIT STATUS"
  echo "0 on success, 1 when a check failed, 2 on a usage or input error (the message is on"
  echo "standard error)."
  echo ".SH FILES"
  echo ".TP"
  echo ".I PARAMS.TXT"
  echo "The parameter file in the working folder, unless \\fB\\-\\-params\\fR names another."
} >"$out/phasewright-cli.1"

# The keys of `set`: every item `show` lists that `set` takes back with its own value, and the
# configuration keys with their values as the help of `set` spells them (key=A|B|C, key=1..5).
(
  cd "$work"
  "$cli" --params "$work/PARAMS.TXT" init >/dev/null
  "$cli" --params "$work/PARAMS.TXT" show >show
  while IFS= read -r line; do
    [ -n "$line" ] || break
    key="${line%% = *}"
    value="${line#* = }"
    if "$cli" --params "$work/PARAMS.TXT" set "$key=$value" >/dev/null 2>&1; then echo "$key="; fi
  done <show >keys
  grep -o '[a-z-]\+=[^ ,]*' sub-set | while IFS='=' read -r key values; do
    if [[ "$values" =~ ^([0-9]+)\.\.([0-9]+)$ ]]; then
      seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    else
      tr '|' '\n' <<<"$values"
    fi | sed "s/^/$key=/"
  done >>keys
)
[ -s "$work/keys" ] || {
  echo "make-cli-docs: no keys for set" >&2
  exit 1
}

{
  echo "# bash completion for phasewright-cli (written by packaging/make-cli-docs.sh)"
  echo "_phasewright_cli() {"
  echo "    local cur=\"\${COMP_WORDS[COMP_CWORD]}\" prev=\"\${COMP_WORDS[COMP_CWORD-1]}\""
  echo "    local word line sub=\"\" i"
  echo "    # The word as typed: bash splits KEY=VALUE at the = sign."
  echo "    line=\"\${COMP_LINE:0:COMP_POINT}\""
  echo "    word=\"\${line##*[[:space:]]}\""
  echo "    for ((i = 1; i < COMP_CWORD; i++)); do"
  echo "        case \"\${COMP_WORDS[i]}\" in"
  echo "        --params) ((i++)) ;;"
  echo "        -*) ;;"
  echo "        *) sub=\"\${COMP_WORDS[i]}\"; break ;;"
  echo "        esac"
  echo "    done"
  echo "    case \"\$prev\" in"
  echo "    --params | --csv) COMPREPLY=(\$(compgen -f -- \"\$cur\")); return ;;"
  echo "    esac"
  echo "    local words"
  echo "    case \"\$sub\" in"
  echo "    \"\") words=\"$(Options "$work/top" | tr '\n' ' ')${subcommands[*]}\" ;;"
  for s in "${subcommands[@]}"; do
    words="$(Options "$work/sub-$s" | tr '\n' ' ' | sed 's/ $//')"
    if [ "$s" = set ]; then words="$words $(tr '\n' ' ' <"$work/keys" | sed 's/ $//')"; fi
    echo "    $s) words=\"$words\" ;;"
  done
  echo "    *) return ;;"
  echo "    esac"
  echo "    COMPREPLY=(\$(compgen -W \"\$words\" -- \"\$word\"))"
  echo "    # Where bash split the word at =, the candidates lose what comes before it."
  echo "    if [[ \"\$word\" == *=* && \"\$COMP_WORDBREAKS\" == *=* ]]; then"
  echo "        COMPREPLY=(\"\${COMPREPLY[@]#\"\${word%=*}=\"}\")"
  echo "    fi"
  echo "    if [[ \${#COMPREPLY[@]} -eq 1 && \"\${COMPREPLY[0]}\" == *= ]]; then compopt -o nospace 2>/dev/null; fi"
  echo "}"
  echo "complete -o default -F _phasewright_cli phasewright-cli"
} >"$out/phasewright-cli.bash"
