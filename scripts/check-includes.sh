#!/usr/bin/env bash
# The include rules of the layering in the README's Development section.
# Prints each include that breaks one and exits 1; prints nothing and exits 0
# when none does. Needs only bash and grep.
#
#   core        The widget-free core (src/Vemra/{Store,Tracking,Metrics,
#               Discovery,Assistant,Analytics}) includes nothing of the views
#               or the shell.
#   tracking    Tracking includes nothing of Metrics (it asks for follow-ups
#               through Tracking/MetricsFollowUps.h).
#   shell       The views (src/Vemra/Views) never include the shell.
#   look        Views/Look includes no other views folder.
#   components  Views/Components includes, of the views, only Look,
#               Components and Environment: never an area.
#   generic     A generic piece of the README's list is included from
#               Views/Components, never from an area folder.
set -uo pipefail
cd "$(dirname "$0")/.."

# The generic view pieces, each in Views/Components/<name>.h.
generic_pieces=' ActivitySpinner CheckBoxStyle ElidedLabel FlowLayout PerAppPreferences SelectableText StorefrontText SuggestionPresentation ViewSupport '
core_modules=' Store Tracking Metrics Discovery Assistant Analytics '

failed=0
report() {
    printf '%s: %s\n  %s\n' "$1" "$2" "$3"
    failed=1
}

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"Vemra/([A-Za-z]+)/(([A-Za-z]+)/)?([A-Za-z0-9_]+)\.h"'

while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest#*:}
    [[ $line =~ $include_pattern ]] || continue
    module=${BASH_REMATCH[1]}
    folder=${BASH_REMATCH[3]}
    name=${BASH_REMATCH[4]}
    where=${file%:*}

    # The module and view folder of the including file.
    from_module=
    from_folder=
    if [[ $file =~ ^src/Vemra/([A-Za-z]+)/(([A-Za-z]+)/)? ]]; then
        from_module=${BASH_REMATCH[1]}
        [[ $from_module == Views ]] && from_folder=${BASH_REMATCH[3]}
    fi

    if [[ $core_modules == *" $from_module "* && ($module == Views || $module == Shell) ]]; then
        report core "the widget-free core includes the $module layer" "$hit"
    fi
    if [[ $from_module == Tracking && $module == Metrics ]]; then
        report tracking "Tracking includes Metrics (ask through Tracking/MetricsFollowUps.h)" "$hit"
    fi
    if [[ $from_module == Views && $module == Shell ]]; then
        report shell "a view includes the shell" "$hit"
    fi
    if [[ $module == Views ]]; then
        if [[ $from_folder == Look && $folder != Look ]]; then
            report look "Views/Look includes Views/$folder" "$hit"
        fi
        if [[ $from_folder == Components && $folder != Look && $folder != Components && $folder != Environment ]]; then
            report components "Views/Components includes the area Views/$folder" "$hit"
        fi
        if [[ $folder != Components && $generic_pieces == *" $name "* ]]; then
            report generic "$name is a generic piece: include Views/Components/$name.h" "$hit"
        fi
    fi
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"Vemra/' src tests bench)

exit $failed
