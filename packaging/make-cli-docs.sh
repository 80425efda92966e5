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
us=$'\x1f'
Die() {
  echo "make-cli-docs: $*" >&2
  exit 1
}

"$cli" --help >"$work/top"
# CLI11 lists each subcommand as "  name   description" under "Subcommands:".
mapfile -t subcommands < <(sed -n '/^Subcommands:/,/^$/p' "$work/top" | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ "${#subcommands[@]}" -gt 0 ] || Die "no subcommands in $cli --help"
for s in "${subcommands[@]}"; do "$cli" "$s" --help >"$work/sub-$s"; done

# The entries of a help block ("Options:" or "Positionals:"), one per line as
#   NAMES US TYPE US CHOICES US NOTES US DESCRIPTION
# with the unit separator US between the fields (a tab would merge empty ones on reading), e.g.
# "--c1-unit TEXT F,mF,uF,nF,pF  Unit of C1 ..." or "--protocol   excludes --json Print the
# protocol's lines".
# CLI11 pads the name column to 30 characters and starts the description there; a name as wide
# as the column or wider stands alone, its description on the next line at the column. So the
# split is at the column, never at a space: "--protocol Excludes: --json" fills 29 characters
# and its description follows after a single space.
Entries() {
  sed -n "/^$2:/,/^\$/p" "$1" | sed '1d;/^$/d' | awk -v width=30 -v sep="$us" '
    { lines[NR] = $0 }
    END {
      pad = sprintf("%" width "s", "")
      n = 0
      for (i = 1; i <= NR; i++) {
        line = lines[i]
        if (substr(line, 1, 2) == "  " && substr(line, 3, 1) != " ") {
          nextIsText = i < NR && substr(lines[i + 1], 1, width) == pad
          if (!nextIsText && length(line) > width && substr(line, width, 1) == " " &&
              substr(line, width + 1, 1) != " ") {
            head = substr(line, 3, width - 2); text = substr(line, width + 1)
          } else {
            head = substr(line, 3); text = ""
          }
          sub(/ +$/, "", head)
          n++; heads[n] = head; texts[n] = text
        } else if (n > 0) {
          t = line; sub(/^ +/, "", t)
          texts[n] = texts[n] == "" ? t : texts[n] " " t
        }
      }
      for (k = 1; k <= n; k++) {
        count = split(heads[k], w, " ")
        type = ""; choices = ""; notes = ""; list = ""
        for (j = 2; j <= count; j++) {
          if (w[j] == "Excludes:" || w[j] == "Needs:") {
            list = w[j] == "Excludes:" ? "excludes" : "needs"
            notes = notes (notes == "" ? "" : "; ") list
          } else if (list != "") {
            notes = notes " " w[j]
          } else if (w[j] == "REQUIRED") {
            notes = notes (notes == "" ? "" : "; ") "required"
          } else if (w[j] == "...") {
            notes = notes (notes == "" ? "" : "; ") "one or more"
          } else if (type == "" && w[j] ~ /^[A-Z]+/) {
            type = w[j]
            if (type ~ /:\{.*\}$/) {
              choices = type; sub(/^[^{]*\{/, "", choices); sub(/\}$/, "", choices)
            }
            sub(/:.*/, "", type)
          } else {
            notes = notes (notes == "" ? "" : "; ") w[j]
          }
        }
        print w[1] sep type sep choices sep notes sep texts[k]
      }
    }'
}

# What completes the value of an option or a positional: "file" (a file name: a parameter,
# output or profile file, as its help says), "list:A B C" (the comma-separated choices its
# help lists), "choices:A B C" (CLI11's set of choices) or "value" (nothing to offer).
ValueKind() {
  local type="$1" choices="$2" text="$3"
  if [ -z "$type" ]; then
    return 0  # a flag
  elif [ -n "$choices" ]; then
    echo "choices:${choices//,/ }"
  elif [[ "$text" =~ comma-separated:\ ([a-z-]+(,\ [a-z-]+)+) ]]; then
    local items="${BASH_REMATCH[1]}"
    echo "list:${items//, / }"
  elif [[ "$text" =~ (^|[^A-Za-z])([Ff]ile|FILE)([^A-Za-z]|$) || "$text" == Write\ * ]]; then
    echo file
  else
    echo value
  fi
}

# roff text: backslashes doubled, minus signs as \-, no line that starts with a dot or a quote.
Roff() { sed -e 's/\\/\\\\/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

# A help block as tagged paragraphs: the option's names in bold, its value, what it excludes or
# needs, and its description indented below.
Block() {
  local names type choices notes text tag n
  while IFS="$us" read -r names type choices notes text; do
    tag=""
    IFS=',' read -ra n <<<"$names"
    for name in "${n[@]}"; do
      if [[ "$name" == -* ]]; then tag+="${tag:+, }\\fB${name}\\fR"; else tag+="\\fI${name}\\fR"; fi
    done
    if [ -n "$choices" ]; then
      tag+=" {\\fB${choices//,/\\fR|\\fB}\\fR}"
    elif [ -n "$type" ] && [[ "$names" == -* ]]; then
      tag+=" \\fI${type}\\fR"
    fi
    if [ -n "$notes" ]; then
      notes="$(sed -E 's/(^| )(--?[a-z][a-z0-9-]*)/\1\\fB\2\\fR/g' <<<"$notes")"
      tag+=" ($notes)"
    fi
    echo ".TP"
    sed -e 's/-/\\-/g' <<<"$tag"
    [ -z "$text" ] || Roff <<<"$text"
  done < <(Entries "$1" "$2")
}

# The examples of the manual page: what each does, then the command. Every option an example
# uses must be one its subcommand has, so that an example cannot outlive a renamed option.
examples=(
  "Write the default parameter file in the working folder, make the loop a DPLL with a
phase-frequency detector, and list every item and the loop in words:"
  "phasewright-cli init
phasewright-cli set category=DPLL detector=PFD Kd=0.8
phasewright-cli show"
  "Report the first problem of a damaged parameter file, or ok:"
  "phasewright-cli check"
  "Design the filter for the stored f3db and keep the design; write the Bode data as CSV:"
  "phasewright-cli design --calc-filter --save
phasewright-cli bode --csv bode.csv"
  "The component values for C1 = 10 nF, and an ngspice netlist of the built filter with its
AC test bench:"
  "phasewright-cli components --c1 10 --c1-unit nF
phasewright-cli components --spice filter.cir && ngspice -b filter.cir"
  "A phase step with noise, the recorded signals as CSV and the protocol; the figures of a run
as JSON:"
  "phasewright-cli simulate --phi-step --noise --csv run.csv --protocol
phasewright-cli simulate --lock-band 5 --json"
  "A design report as PDF, with the spread over 1 % resistors and 5 % capacitors:"
  "phasewright-cli report design.pdf --c1 22 --c1-unit nF --tolerance 1,5 --draws 1000 --seed 1"
  "A sweep of the frequency step, and a Monte Carlo batch with its summary:"
  "phasewright-cli sweep df=0:20000:41 --measure lock-time,freq-error > lock.csv
phasewright-cli montecarlo --runs 1000 --seed 7 --summary mc.csv > runs.csv"
  "A batch in three shards, run apart, and the summary of their rows:"
  "phasewright-cli sweep df=0:20000:41 --runs 10 --noise --shard 1/3 > part1.csv
phasewright-cli summary part1.csv part2.csv part3.csv > summary.csv"
  "Work on another parameter file:"
  "phasewright-cli --params other.txt show"
)
for ((i = 1; i < ${#examples[@]}; i += 2)); do
  while read -r -a words; do
    [ "${words[0]}" = phasewright-cli ] || continue
    sub=""
    for ((j = 1; j < ${#words[@]}; j++)); do
      w="${words[j]}"
      [ "$w" != "&&" ] || break
      if [[ "$w" == --* ]]; then
        help="$work/top"
        [ -z "$sub" ] || help="$work/sub-$sub"
        Entries "$help" Options | cut -d"$us" -f1 | tr ',' '\n' | grep -qx -- "$w" ||
          Die "the example \"${words[*]}\" uses $w, which ${sub:-phasewright-cli} does not have"
      elif [ -z "$sub" ] && [[ " ${subcommands[*]} " == *" $w "* ]]; then
        sub="$w"
      fi
    done
  done <<<"${examples[i]}"
done

{
  echo ".TH PHASEWRIGHT-CLI 1 \"\" \"Phasewright $version\" \"User Commands\""
  echo ".SH NAME"
  echo "phasewright\\-cli \\- design and simulate phase\\-locked loops from the command line"
  echo ".SH SYNOPSIS"
  echo ".B phasewright\\-cli"
  echo "[\\fB\\-\\-params\\fR \\fIFILE\\fR] \\fISUBCOMMAND\\fR [\\fIOPTIONS\\fR]"
  echo ".br"
  echo ".B phasewright\\-cli"
  echo ".BR \\-\\-help \" | \" \\-\\-version"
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
  echo ".TP"
  echo ".B 0"
  echo "Success."
  echo ".TP"
  echo ".B 1"
  echo "A damaged or refused file, or a check that failed."
  echo ".TP"
  echo ".B 2"
  echo "A refused request or a failed write, or a usage error; the message is on standard error."
  echo ".TP"
  echo ".B 130"
  echo "Stopped by a signal (Ctrl\\-C): \\fBsimulate\\fR leaves no CSV behind, \\fBsweep\\fR and"
  echo "\\fBmontecarlo\\fR keep the whole rows finished so far."
  echo ".SH FILES"
  echo ".TP"
  echo ".I PARAMS.TXT"
  echo "The parameter file in the working folder, unless \\fB\\-\\-params\\fR names another."
  echo ".SH EXAMPLES"
  for ((i = 0; i < ${#examples[@]}; i += 2)); do
    echo ".PP"
    Roff <<<"${examples[i]}"
    echo ".PP"
    echo ".RS"
    echo ".nf"
    Roff <<<"${examples[i + 1]}"
    echo ".fi"
    echo ".RE"
  done
  echo ".SH SEE ALSO"
  echo ".BR phasewright (1),"
  echo ".BR ngspice (1)"
} >"$out/phasewright-cli.1"

# The keys of `set`: every item `show` lists that `set` takes back with its own value, and the
# configuration keys with their values as the help of `set` spells them (key=A|B|C, key=1..5).
# The keys of `sweep`: those of the items whose value is a number, and the simulation's own
# short keys as its help lists them ("... and f0, df, dphi, ...)").
(
  cd "$work"
  "$cli" --params "$work/PARAMS.TXT" init >/dev/null
  "$cli" --params "$work/PARAMS.TXT" show >show
  while IFS= read -r line; do
    [ -n "$line" ] || break
    key="${line%% = *}"
    value="${line#* = }"
    if "$cli" --params "$work/PARAMS.TXT" set "$key=$value" >/dev/null 2>&1; then
      echo "$key=" >>keys
      if [[ "$value" =~ ^-?[0-9.]+([eE][-+]?[0-9]+)?$ ]]; then echo "$key=" >>sweep-keys; fi
    fi
  done <show
  grep -o '[a-z-]\+=[^ ,]*' sub-set | while IFS='=' read -r key values; do
    if [[ "$values" =~ ^([0-9]+)\.\.([0-9]+)$ ]]; then
      seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    else
      tr '|' '\n' <<<"$values"
    fi | sed "s/^/$key=/"
  done >>keys
  if [[ "$(tr '\n' ' ' <sub-sweep)" =~ and\ ([A-Za-z0-9]+(,\ [A-Za-z0-9]+)+)\) ]]; then
    tr -d ' ' <<<"${BASH_REMATCH[1]}" | tr ',' '\n' | sed 's/$/=/' >>sweep-keys
  fi
)
[ -s "$work/keys" ] || Die "no keys for set"
if [[ " ${subcommands[*]} " == *" sweep "* ]]; then
  grep -qx 'f0=' "$work/sweep-keys" 2>/dev/null || Die "no simulation keys in the help of sweep"
fi

# Per subcommand: the options and what completes their values, and what completes a word that
# is not an option (its positional: files, keys, or nothing).
OptionValues() {
  local names type choices notes text kind
  while IFS="$us" read -r names type choices notes text; do
    kind="$(ValueKind "$type" "$choices" "$text")"
    [ -n "$kind" ] || continue
    tr ',' '\n' <<<"$names" | sed "s|^|$kind	|"
  done < <(Entries "$1" Options)
}
Positional() {
  local names type choices notes text
  grep -q '^Positionals:' "$1" || return 0
  while IFS="$us" read -r names type choices notes text; do
    ValueKind "$type" "$choices" "$text"
    return 0
  done < <(Entries "$1" Positionals)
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
  echo "    # The value of an option that takes one: its choices, a file name, or nothing."
  echo "    local kind=\"\""
  echo "    case \"\$sub:\$prev\" in"
  : >"$work/kinds"
  OptionValues "$work/top" | sed 's/^/ 	/' >>"$work/kinds"
  for s in "${subcommands[@]}"; do OptionValues "$work/sub-$s" | sed "s/^/$s	/" >>"$work/kinds"; done
  # One case label per kind: "sub:--option | ...) kind=...".
  cut -f2 "$work/kinds" | sort -u | while IFS= read -r kind; do
    labels="$(awk -F'\t' -v k="$kind" '$2 == k { s = $1 == " " ? "" : $1; print s ":" $3 }' "$work/kinds" |
      paste -sd'|' | sed 's/|/ | /g')"
    echo "    $labels) kind=\"$kind\" ;;"
  done
  echo "    esac"
  echo "    if [[ -z \"\$kind\" && \"\$cur\" != -* ]]; then"
  echo "        case \"\$sub\" in"
  for s in "${subcommands[@]}"; do
    kind="$(Positional "$work/sub-$s")"
    if [ "$kind" = file ]; then echo "        $s) kind=file ;;"; fi
  done
  echo "        esac"
  echo "    fi"
  echo "    case \"\$kind\" in"
  echo "    file)"
  echo "        compopt -o filenames 2>/dev/null"
  echo "        mapfile -t COMPREPLY < <(compgen -f -- \"\$cur\")"
  echo "        return ;;"
  echo "    choices:*)"
  echo "        mapfile -t COMPREPLY < <(compgen -W \"\${kind#choices:}\" -- \"\$cur\")"
  echo "        return ;;"
  echo "    list:*)"
  echo "        # A comma-separated list: the items typed stay, the last one is completed."
  echo "        local done=\"\""
  echo "        [[ \"\$cur\" == *,* ]] && done=\"\${cur%,*},\""
  echo "        mapfile -t COMPREPLY < <(compgen -P \"\$done\" -W \"\${kind#list:}\" -- \"\${cur##*,}\")"
  echo "        return ;;"
  echo "    value) return ;;"
  echo "    esac"
  echo "    local words"
  echo "    case \"\$sub\" in"
  echo "    \"\") words=\"$(Entries "$work/top" Options | cut -d"$us" -f1 | tr ',' '\n' | tr '\n' ' ')${subcommands[*]}\" ;;"
  for s in "${subcommands[@]}"; do
    words="$(Entries "$work/sub-$s" Options | cut -d"$us" -f1 | tr ',' '\n' | tr '\n' ' ' | sed 's/ $//')"
    if [ "$s" = set ]; then words="$words $(tr '\n' ' ' <"$work/keys" | sed 's/ $//')"; fi
    if [ "$s" = sweep ]; then words="$words $(tr '\n' ' ' <"$work/sweep-keys" | sed 's/ $//')"; fi
    echo "    $s) words=\"$words\" ;;"
  done
  echo "    *) return ;;"
  echo "    esac"
  echo "    mapfile -t COMPREPLY < <(compgen -W \"\$words\" -- \"\$word\")"
  echo "    # Where bash split the word at =, the candidates lose what comes before it."
  echo "    if [[ \"\$word\" == *=* && \"\$COMP_WORDBREAKS\" == *=* ]]; then"
  echo "        COMPREPLY=(\"\${COMPREPLY[@]#\"\${word%=*}=\"}\")"
  echo "    fi"
  echo "    if [[ \${#COMPREPLY[@]} -eq 1 && \"\${COMPREPLY[0]}\" == *= ]]; then compopt -o nospace 2>/dev/null; fi"
  echo "}"
  echo "complete -F _phasewright_cli phasewright-cli"
} >"$out/phasewright-cli.bash"
