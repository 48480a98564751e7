#!/usr/bin/env bash
# The include rules of the layering in the README's Development section.
#
#   bash scripts/check-includes.sh [TREE]
#
# Judges every #include of the tree (this repository by default) under src/,
# tests/ and bench/. Prints each include that breaks a rule and exits 1;
# prints nothing and exits 0 when none does. Needs only bash, find, grep and
# awk, so CI runs it before the build.
#
# Each include is first made a path from the tree's root: "…" and <…> alike,
# a "…" path that names a file beside the including one (or starts with ./ or
# ../) taken from there, any other from src/ (the include root), and `.` and
# `..` folded. Then, by where the including file and the included one lie:
#
#   core      The widget-free core (src/Vemra, but not Views/ or Shell/; any
#             folder, new ones too) includes nothing of the views or the shell.
#   lower     The lower libraries (every other folder of src/) include nothing
#             of src/Vemra.
#   shell     The views (src/Vemra/Views) never include the shell.
#   modules   A folder of the core includes only folders below it in
#             core_order (so tracking asks metrics for its follow-ups through
#             Tracking/MetricsFollowUps.h).
#   areas     A views folder includes only folders below it in area_order.
#   generic   A generic piece (generic_pieces) is included from
#             Views/Components, at any depth there, never from elsewhere.
#   placed    Every folder of the core and of the views stands in its order,
#             so a new one is placed before anything it includes is judged.
set -uo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2
if [[ ! -d src/Vemra ]]; then
    echo "check-includes: no src/Vemra in $root" >&2
    exit 2
fi

# The folders of the core, lowest first; the folders of one entry stand side
# by side and include nothing of each other.
core_order=(
    "Store Analytics"
    "Tracking"
    "Metrics"
    "Discovery"
    "Assistant"
)
# The folders of the views, lowest first, likewise.
area_order=(
    "Look Environment"
    "Components"
    "Apps Insights Settings"
    "Keywords"
    "Research Competitors Onboarding"
    "Main"
)
# The generic view pieces, each in Views/Components.
generic_pieces=' ActivitySpinner CheckBoxStyle ElidedLabel FlowLayout PerAppPreferences SelectableText StorefrontText SuggestionPresentation ViewSupport '

declare -A core_level area_level
for i in "${!core_order[@]}"; do
    for folder in ${core_order[i]}; do core_level[$folder]=$i; done
done
for i in "${!area_order[@]}"; do
    for folder in ${area_order[i]}; do area_level[$folder]=$i; done
done
order_text() {
    local -n order=$1
    local text= entry
    for entry in "${order[@]}"; do text+="${text:+ < }$entry"; done
    printf '%s' "$text"
}

failed=0
report() {
    printf '%s: %s\n  %s\n' "$1" "$2" "$3"
    failed=1
}

# Where a path (from the root) lies: sets kind (core, views, shell, exe, lower
# or none), folder (the core folder, views folder or library) and name (the
# file's name without its extension).
classify() {
    local path=$1
    name=${path##*/}
    name=${name%%.*}
    folder=
    if [[ $path =~ ^src/Vemra/Views/([^/]+)/ ]]; then
        kind=views folder=${BASH_REMATCH[1]}
    elif [[ $path == src/Vemra/Views/* ]]; then
        kind=views
    elif [[ $path == src/Vemra/Shell/* ]]; then
        kind=shell
    elif [[ $path == src/Vemra/main.cpp ]]; then
        kind=exe
    elif [[ $path =~ ^src/Vemra/([^/]+)/ ]]; then
        kind=core folder=${BASH_REMATCH[1]}
    elif [[ $path == src/Vemra/* ]]; then
        kind=core
    elif [[ $path =~ ^src/([^/]+)/ ]]; then
        kind=lower folder=${BASH_REMATCH[1]}
    else
        kind=none
    fi
}

# placed: every folder of the core and of the views is in its order.
while IFS= read -r dir; do
    folder=${dir##*/}
    case $dir in
    src/Vemra/Views/*)
        [[ -n ${area_level[$folder]+set} ]] ||
            report placed "Views/$folder is in no level of area_order ($(order_text area_order))" "$dir"
        ;;
    src/Vemra/Views | src/Vemra/Shell) ;;
    *)
        [[ -n ${core_level[$folder]+set} ]] ||
            report placed "Vemra/$folder is in no level of core_order ($(order_text core_order))" "$dir"
        ;;
    esac
done < <(find src/Vemra src/Vemra/Views -mindepth 1 -maxdepth 1 -type d 2>/dev/null | sort -u)

# Every include, normalised: "file<TAB>line<TAB>included path<TAB>text", only
# those that land under src/.
normalised() {
    local sources=(src tests bench)
    local present=()
    for dir in "${sources[@]}"; do [[ -d $dir ]] && present+=("$dir"); done
    awk '
        function fold(path,    parts, n, i, out, depth, stack) {
            n = split(path, parts, "/")
            depth = 0
            for (i = 1; i <= n; i++) {
                if (parts[i] == "" || parts[i] == ".")
                    continue
                if (parts[i] == "..") {
                    if (depth == 0)
                        return ""
                    depth--
                    continue
                }
                stack[++depth] = parts[i]
            }
            out = ""
            for (i = 1; i <= depth; i++)
                out = out (i > 1 ? "/" : "") stack[i]
            return out
        }
        FNR == NR { exists[$0] = 1; next }
        {
            file = $0; sub(/:.*/, "", file)
            rest = substr($0, length(file) + 2)
            line = rest; sub(/:.*/, "", line)
            text = substr(rest, length(line) + 2)
            if (!match(text, /#[ \t]*include[ \t]*[<"][^>"]+[>"]/))
                next
            spec = substr(text, RSTART, RLENGTH)
            sub(/^#[ \t]*include[ \t]*/, "", spec)
            form = substr(spec, 1, 1)
            target = substr(spec, 2, length(spec) - 2)
            dir = file; sub(/\/[^\/]*$/, "", dir)
            resolved = ""
            if (form == "\"") {
                beside = fold(dir "/" target)
                if (target ~ /^\.\.?\// || (beside in exists))
                    resolved = beside
            }
            if (resolved == "")
                resolved = fold("src/" target)
            if (resolved ~ /^src\/[^\/]+\//)
                printf "%s\t%s\t%s\t%s\n", file, line, resolved, text
        }
    ' <(find "${present[@]}" -type f) \
      <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.in' \
            '^[[:space:]]*#[[:space:]]*include' "${present[@]}")
}

while IFS=$'\t' read -r file line target text; do
    hit="$file:$line:$text"
    classify "$file"
    from_kind=$kind from_folder=$folder
    classify "$target"

    if [[ $from_kind == core && ($kind == views || $kind == shell) ]]; then
        report core "the widget-free core includes the $kind (${target#src/})" "$hit"
    fi
    if [[ $from_kind == lower && $target == src/Vemra/* ]]; then
        report lower "the library $from_folder includes ${target#src/}: the lower libraries never include Vemra/" "$hit"
    fi
    if [[ $from_kind == views && $kind == shell ]]; then
        report shell "a view includes the shell (${target#src/})" "$hit"
    fi
    if [[ $from_kind == core && $kind == core && -n $from_folder && -n $folder && $from_folder != "$folder" &&
          -n ${core_level[$from_folder]+set} && -n ${core_level[$folder]+set} ]] &&
        ((core_level[$folder] >= core_level[$from_folder])); then
        hint=
        [[ $from_folder == Tracking && $folder == Metrics ]] && hint=' (ask through Tracking/MetricsFollowUps.h)'
        report modules "Vemra/$from_folder includes Vemra/$folder, which is not below it: $(order_text core_order)$hint" "$hit"
    fi
    if [[ $from_kind == views && $kind == views && -n $from_folder && -n $folder && $from_folder != "$folder" &&
          -n ${area_level[$from_folder]+set} && -n ${area_level[$folder]+set} ]] &&
        ((area_level[$folder] >= area_level[$from_folder])); then
        report areas "Views/$from_folder includes Views/$folder, which is not below it: $(order_text area_order)" "$hit"
    fi
    if [[ $kind == views && $folder != Components && $generic_pieces == *" $name "* ]]; then
        report generic "$name is a generic piece: include it from Views/Components" "$hit"
    fi
done < <(normalised)

exit $failed
