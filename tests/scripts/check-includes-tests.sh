#!/usr/bin/env bash
# The include check on a small tree of its own: the tree as built below passes;
# each planted include (one a case, in every form an include can take) makes
# the check fail, naming its rule and the planted line. Every rule the check
# reports has a case. Needs only bash and what the check needs.
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-includes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# put FILE LINE...: writes the lines to FILE (under the tree being built).
put() {
    mkdir -p "$(dirname "$tree/$1")"
    printf '%s\n' "${@:2}" >"$tree/$1"
}

# A tree that keeps every rule, with an include of each shape the check reads.
tree=$work/clean
put src/Platform/Clock.h '#pragma once' '#include <QDateTime>'
put src/AppStoreClient/Search.h '#pragma once' '#include "Platform/Clock.h"'
put src/Vemra/main.cpp '#include "Vemra/Shell/Application.h"'
put src/Vemra/Store/Keyword.h '#pragma once' '#include "Platform/Clock.h"'
put src/Vemra/Store/Keyword.cpp '#include "Keyword.h"' '#  include <Vemra/Store/Keyword.h>'
put src/Vemra/Analytics/Event.h '#pragma once' '#include <QString>'
put src/Vemra/Tracking/TermInMarket.h '#pragma once'
put src/Vemra/Tracking/MetricsFollowUps.h '#pragma once'
put src/Vemra/Tracking/KeywordTracker.cpp '#include "Vemra/Store/Keyword.h"' '#include <Vemra/Analytics/Event.h>' \
    '#include "TermInMarket.h"' '#include "../Store/Keyword.h"'
put src/Vemra/Metrics/MetricsService.h '#pragma once' '#include "Vemra/Tracking/MetricsFollowUps.h"'
put src/Vemra/Discovery/SuggestionStore.h '#pragma once' '#include "Vemra/Tracking/TermInMarket.h"' \
    '#include "../Metrics/MetricsService.h"'
put src/Vemra/Assistant/Tools.cpp '#include "Vemra/Discovery/../Discovery/SuggestionStore.h"'
put src/Vemra/Views/Look/Palette.h '#pragma once' '#include <QColor>'
put src/Vemra/Views/Environment/VemraEnvironment.h '#pragma once' '#include "AppStoreClient/Search.h"'
put src/Vemra/Views/Components/ViewSupport.h '#pragma once' '#include "Vemra/Views/Look/Palette.h"'
put src/Vemra/Views/Components/Tables/RowTableModel.h '#pragma once' '#include "../ViewSupport.h"' \
    '#include "Vemra/Views/Environment/VemraEnvironment.h"'
put src/Vemra/Views/Apps/AppIconView.h '#pragma once' '#include "Vemra/Views/Components/ViewSupport.h"'
put src/Vemra/Views/Insights/InsightsTabView.h '#pragma once' '#include "Vemra/Store/Keyword.h"'
put src/Vemra/Views/Settings/GeneralSettings.h '#pragma once'
put src/Vemra/Views/Keywords/KeywordColumnView.h '#pragma once' '#include "Vemra/Views/Apps/AppIconView.h"' \
    '#include "../Insights/InsightsTabView.h"'
put src/Vemra/Views/Research/ResearchViews.cpp '#include "Vemra/Views/Keywords/KeywordColumnView.h"'
put src/Vemra/Views/Competitors/CompetitorsTabView.cpp '#include <Vemra/Views/Keywords/KeywordColumnView.h>'
put src/Vemra/Views/Onboarding/OnboardingView.cpp '#include "Vemra/Views/Settings/GeneralSettings.h"'
put src/Vemra/Views/Main/MainView.h '#pragma once' '#include "Vemra/Views/Research/ResearchViews.h"' \
    '#include "Vemra/Views/Competitors/CompetitorsTabView.h"' '#include "Vemra/Views/Onboarding/OnboardingView.h"'
put src/Vemra/Shell/Application.h '#pragma once' '#include "Vemra/Views/Main/MainView.h"' \
    '#include "Vemra/Tracking/TermInMarket.h"'
put tests/Vemra/Views/ViewTests.cpp '#include "Vemra/Views/Components/ViewSupport.h"' '#include "../ViewTestSupport.h"' \
    '#include "Vemra/Shell/Application.h"'
put bench/Vemra/TrackingBench.cpp '#include "Vemra/Tracking/TermInMarket.h"'

failures=0
fail() {
    printf 'FAIL: %s\n' "$1"
    [[ -n ${2-} ]] && printf '%s\n' "$2" | sed 's/^/    /'
    failures=$((failures + 1))
}

output=$(bash "$check" "$tree" 2>&1)
status=$?
[[ $status == 0 && -z $output ]] || fail "the clean tree passes (status $status)" "$output"

# rule|file|the planted line
cases=(
    'core|src/Vemra/Store/Record.cpp|#include "Vemra/Views/Look/Palette.h"'
    'core|src/Vemra/Analytics/Event.cpp|#include <Vemra/Shell/Application.h>'
    'core|src/Vemra/Tracking/Runner.cpp|#include "../Views/Apps/AppIconView.h"'
    'core|src/Vemra/Metrics/Job.cpp|#include "Vemra/Metrics/../Shell/Application.h"'
    'core|src/Vemra/Reports/Report.cpp|#include "Vemra/Views/Main/MainView.h"'
    'lower|src/Platform/Clock.cpp|#include "Vemra/Store/Keyword.h"'
    'lower|src/AppStoreClient/Search.cpp|#include <Vemra/Views/Look/Palette.h>'
    'shell|src/Vemra/Views/Keywords/KeywordTab.cpp|#include "Vemra/Shell/Application.h"'
    'modules|src/Vemra/Tracking/KeywordTracker.h|#include "Vemra/Discovery/SuggestionStore.h"'
    'modules|src/Vemra/Tracking/Schedule.cpp|#include "../Metrics/MetricsService.h"'
    'modules|src/Vemra/Store/Log.cpp|#include "Vemra/Analytics/Event.h"'
    'areas|src/Vemra/Views/Look/Fonts.cpp|#include "Vemra/Views/Components/ViewSupport.h"'
    'areas|src/Vemra/Views/Components/Tables/Cells.h|#include "Vemra/Views/Keywords/KeywordColumnView.h"'
    'areas|src/Vemra/Views/Apps/AppSidebar.cpp|#include <Vemra/Views/Keywords/KeywordColumnView.h>'
    'areas|src/Vemra/Views/Research/ResearchTab.cpp|#include "../Competitors/CompetitorsTabView.h"'
    'areas|src/Vemra/Views/Insights/Card.cpp|#include "Vemra/Views/Settings/GeneralSettings.h"'
    'generic|src/Vemra/Views/Keywords/KeywordRow.cpp|#include "Vemra/Views/Keywords/Rows/ViewSupport.h"'
    'generic|tests/Vemra/Views/FlowTests.cpp|#include "Vemra/Views/Apps/FlowLayout.h"'
    'placed|src/Vemra/Views/Reports/ReportView.h|#pragma once'
    'placed|src/Vemra/Exports/Export.h|#pragma once'
)

planted_rules=' '
for i in "${!cases[@]}"; do
    IFS='|' read -r rule file line <<<"${cases[i]}"
    planted_rules+="$rule "
    tree=$work/case$i
    cp -R "$work/clean" "$tree"
    put "$file" "$line"
    output=$(bash "$check" "$tree" 2>&1)
    status=$?
    name="$rule: $file: $line"
    if [[ $status != 1 ]]; then
        fail "$name (status $status)" "$output"
    elif ! grep -q "^$rule: " <<<"$output"; then
        fail "$name (another rule)" "$output"
    elif [[ $rule == placed ]]; then
        grep -qF "  ${file%/*}" <<<"$output" || fail "$name (the folder is not named)" "$output"
    elif ! grep -qF "  $file:1:$line" <<<"$output"; then
        fail "$name (the line is not named)" "$output"
    fi
done

# Every rule the check reports has a case above.
for rule in $(grep -oE '^[[:space:]]*report [a-z]+' "$check" | awk '{print $2}' | sort -u); do
    [[ $planted_rules == *" $rule "* ]] || fail "the rule $rule has no planted case"
done

# The check fails on a tree it cannot read rather than passing it.
bash "$check" "$work/nothing-here" >/dev/null 2>&1
status=$?
[[ $status != 0 ]] || fail "a tree without src/Vemra does not pass"

if ((failures)); then
    printf '%d of the include check'"'"'s cases failed\n' "$failures"
    exit 1
fi
printf 'the include check passes its clean tree and fails each of %d planted includes\n' "${#cases[@]}"
