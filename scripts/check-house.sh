#!/usr/bin/env bash
# Checks that every #include in src/, bench/ and tools/ goes the way the house allows:
#
#   src/core              no Qt, nothing from paint/, platform/, ui/ or cli/
#   src/core/params       nothing from another core folder
#   src/core/design       from core/ only params/ (and itself)
#   src/core/<other>      from core/ only params/, design/ and itself (bode, schematic, sim and
#                         chargepump never include each other); core/batch also core/sim and
#                         core/chargepump (it runs both loops), core/noise also core/schematic
#                         (the drawn filter's noise) and core/chargepump (the charge-pump
#                         loop's budget)
#   src/paint             from the project only core/ and itself; of Qt only Core and Gui (a
#                         module path such as <QtWidgets/QWidget> is refused here, a bare
#                         <QWidget> does not compile: the library sees Qt Gui's headers only)
#   src/platform          from the project only itself and paint/Canvas.h, paint/DataFiles.h
#                         (the printer and the dialogs hand out the canvas, help finds its file
#                         with the data-file search); nothing from core/, ui/ or cli/
#   src/cli               from the project only core/, paint/ and itself
#   src/ui                paint/, platform/ and core/ as it needs; nothing from cli/
#   src/ui/common         no window folder and not ui/app/
#   src/ui/<window>       from ui/ only common/ and itself
#   src/ui/app            anything in ui/
#   bench                 core/, paint/, platform/ and ui/ (the libraries it links); nothing
#                         from cli/
#   tools                 from the project only paint/MetafileRecords.h, the record numbers
#                         the drawings are written with and read back by
#
# Prints one line and exits 0 when every include keeps the rules; otherwise lists each
# offending `file:line: #include` with the rule it breaks and exits 1.
#
# When the checkout has a configured build tree (build/, or PW_BUILD_DIR), it also checks that
# every test there has a readable name (scripts/check-ctest-names.sh). On a fresh clone there is
# none yet; the build's own test house_ctest_names runs that check after the build.
#
# usage: scripts/check-house.sh [ROOT]    (ROOT defaults to this checkout)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

dirs=()
for d in src bench tools; do
    [ -d "$d" ] && dirs+=("$d")
done
if [ "${#dirs[@]}" -eq 0 ]; then
    echo "check-house: no src/, bench/ or tools/ under $root" >&2
    exit 2
fi

# grep prints file:line:text; awk reads the include target, resolves it to a path below src/
# (project includes are written from src/, a bare or ../ name is relative to the including
# file) and applies the rule of the including file's folder.
includes=0
{ grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${dirs[@]}" || true; } |
    LC_ALL=C awk '
function normalize(path,    n, parts, out, i, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".")
            continue
        if (parts[i] == ".." && k > 0 && out[k] != "..") {
            k--
            continue
        }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++)
        path = path (i > 1 ? "/" : "") out[i]
    return path
}
function dirname(path) {
    sub(/\/[^\/]*$/, "", path)
    return path
}
# The first two components of a path below src/ ("core/params", "ui/bode"), or the first.
function area(path,    parts, n) {
    n = split(path, parts, "/")
    return n >= 2 ? parts[1] "/" parts[2] : parts[1]
}
# What platform/ may take from paint/: the canvas and the data-file search.
BEGIN {
    paintForPlatform["paint/Canvas.h"] = 1
    paintForPlatform["paint/DataFiles.h"] = 1
}
function report(rule) {
    printf "%s:%s: #include %s  -- %s\n", file, line, spelled, rule
    bad++
}
{
    # file:line:text; paths in this tree carry no colons.
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    files[file] = 1

    spelled = text
    sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", spelled)
    if (substr(spelled, 1, 1) == "<") {
        sub(/>.*/, ">", spelled)
        target = substr(spelled, 2, length(spelled) - 2)
        quoted = 0
    } else {
        sub(/^"/, "", spelled); sub(/".*/, "", spelled)
        target = spelled
        spelled = "\"" spelled "\""
        quoted = 1
    }
    qt = !quoted && (target ~ /^Qt[A-Za-z]*\// || target ~ /^Q[A-Z][A-Za-z0-9]*$/ ||
                     target ~ /^q[a-z0-9_]+\.h$/)
    # A Qt module named in the path, other than the two the paint library links.
    qtOtherModule = !quoted && target ~ /^Qt[A-Za-z]*\// && target !~ /^Qt(Core|Gui)\//

    # Where the including file is: "src/<folder>", "bench" or "tools".
    split(file, fp, "/")
    top = fp[1]
    if (top == "src") {
        own = substr(dirname(file), 5)   # folder below src/
    } else {
        own = ""
    }

    # The include target below src/; empty for a system or library header and for a file of
    # bench/ or tools/ themselves.
    t = ""
    if (quoted) {
        if (target ~ /^(core|paint|platform|ui|cli)\//) {
            t = normalize(target)
        } else if (top == "src") {
            t = normalize(own "/" target)
        } else {
            r = normalize(dirname(file) "/" target)
            if (r ~ /^src\//)
                t = substr(r, 5)
        }
    }
    tl = t; sub(/\/.*/, "", tl)          # core, paint, platform, ui, cli
    ta = area(t)                         # core/params, ui/bode, ...; core/sim/models is core/sim

    if (top == "src") {
        split(own, op, "/")
        layer = op[1]
        fa = (op[2] != "") ? layer "/" op[2] : layer
        if (layer == "core") {
            if (qt)
                report("src/core includes no Qt")
            else if (tl == "paint" || tl == "platform" || tl == "ui" || tl == "cli")
                report("src/core includes nothing from paint/, platform/, ui/ or cli/")
            else if (tl == "core" && ta != fa) {
                if (fa == "core/params")
                    report("core/params includes nothing from other core folders")
                else if (fa == "core/design" && ta != "core/params")
                    report("core/design includes from core/ only core/params")
                else if (fa == "core/batch" && ta == "core/sim")
                    ;  # the batch runner runs the simulation engine
                else if (fa == "core/batch" && ta == "core/chargepump")
                    ;  # and the charge-pump loop, event by event
                else if (fa == "core/noise" && ta == "core/schematic")
                    ;  # the noise of the filter comes from the drawn circuit
                else if (fa == "core/noise" && ta == "core/chargepump")
                    ;  # the charge-pump budget carries that loop and its filter
                else if (fa != "core/design" && ta != "core/params" && ta != "core/design")
                    report(fa " includes from core/ only core/params, core/design and itself")
            }
        } else if (layer == "paint") {
            if (t != "" && tl != "core" && tl != "paint")
                report("src/paint includes from the project only core/ and itself")
            else if (qtOtherModule)
                report("src/paint includes of Qt only Core and Gui")
        } else if (layer == "platform") {
            if (t != "" && tl != "platform" && !(t in paintForPlatform))
                report("src/platform includes from the project only itself, paint/Canvas.h " \
                       "and paint/DataFiles.h")
        } else if (layer == "cli") {
            if (t != "" && tl != "core" && tl != "paint" && tl != "cli")
                report("src/cli includes from the project only core/, paint/ and cli/")
        } else if (layer == "ui") {
            if (tl == "cli")
                report("src/ui includes nothing from cli/")
            else if (tl == "ui" && fa == "ui/common" && ta != "ui/common")
                report("ui/common includes no window folder and not ui/app")
            else if (tl == "ui" && fa != "ui/common" && fa != "ui/app" && ta != "ui/common" &&
                     ta != fa)
                report(fa " includes from ui/ only ui/common and itself")
        }
    } else if (top == "bench") {
        if (t != "" && tl != "core" && tl != "paint" && tl != "platform" && tl != "ui")
            report("bench includes from the project only core/, paint/, platform/ and ui/")
    } else if (top == "tools") {
        if (t != "" && t != "paint/MetafileRecords.h")
            report("tools include from the project only paint/MetafileRecords.h")
    }
}
END {
    nfiles = 0
    for (f in files)
        nfiles++
    if (bad) {
        printf "check-house: %d include(s) break the house rules\n", bad
        exit 1
    }
    printf "check-house: the includes of %d files keep the house rules\n", nfiles
}' || includes=$?

names=0
build="${PW_BUILD_DIR:-$root/build}"
if [ -f "$build/CTestTestfile.cmake" ]; then
    bash "$root/scripts/check-ctest-names.sh" "$build" || names=$?
fi
[ "$includes" -eq 0 ] && [ "$names" -eq 0 ]
