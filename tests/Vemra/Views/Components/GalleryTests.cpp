// Renders every shared component offscreen, in the light and the dark scheme,
// into <build>/screenshots/components-<scheme>.png for a person to look at.
#include "Vemra/Views/Components/AlertLogView.h"
#include "Vemra/Views/Components/AnalyticsPromptBanner.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/CelebrationBadge.h"
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Components/DisclosureRow.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Store/ModelContainer.h"

#include "../ViewTestSupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Vemra;
using RankingEngine::RankEventKind;

namespace {

// Adds nothing of its own; the base fixture supplies the `animations` member that the test body
// advances to finish animations before each grab.
class GalleryTest : public ViewTest::ViewFixture {};

// Lays the widgets out left to right, centred vertically, with a trailing stretch so each keeps
// its natural width and the group sits at the left. The returned widget owns them through its
// layout, and the caller takes it over by adding it to a layout.
QWidget *row(std::initializer_list<QWidget *> widgets, int spacing = 12) {
    auto *widget = new QWidget;
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return widget;
}

// Puts a muted caption title 6 px above the content so every gallery entry has the same heading.
// Margins are zero, so the column's own spacing sets the gaps between entries.
QWidget *section(const QString &title, QWidget *content) {
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new TextLabel(title, TypeScale::caption(), PaletteRole::Muted));
    layout->addWidget(content);
    return widget;
}

// The whole gallery in the scheme in force.
std::unique_ptr<QWidget> buildGallery(const ModelContext &context, const std::vector<RankEvent> &events,
                                      std::shared_ptr<Platform::Clock> clock) {
    // Takes its palette from the scheme in force when called, so the test sets the override first
    // and each call yields a differently coloured page. Auto-fill paints the 24 px margin from
    // that palette, and the test samples that margin at (3, 3).
    auto page = std::make_unique<QWidget>();
    page->setPalette(Appearance::widgetPalette(Appearance::shared().scheme()));
    page->setAutoFillBackground(true);
    page->setFont(TypeScale::body());
    // Two columns with equal stretch split the page width evenly, 28 px apart.
    auto *columns = new QHBoxLayout(page.get());
    columns->setContentsMargins(24, 24, 24, 24);
    columns->setSpacing(28);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    left->setSpacing(16);
    right->setSpacing(16);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // Disabled copies of both button styles stand beside the enabled ones so all four looks appear
    // in one row.
    auto *disabledPrimary = new StyledButton("Track keyword", ButtonStyle::primary);
    disabledPrimary->setEnabled(false);
    auto *disabledSecondary = new StyledButton("Analyze", ButtonStyle::secondary);
    disabledSecondary->setEnabled(false);
    left->addWidget(section("Buttons", row({new StyledButton("Track keyword", ButtonStyle::primary),
                                            new StyledButton("Analyze", ButtonStyle::secondary), disabledPrimary,
                                            disabledSecondary})));

    // One field is empty so its placeholder shows, one holds text, and the plain text edit is held
    // to 44 px so it stays short beside the single-line fields.
    auto *search = new QLineEdit;
    search->setPlaceholderText("Search keywords");
    auto *term = new QLineEdit("photo editor");
    auto *keywords = new QPlainTextEdit("photo editor, collage maker, picture frame");
    keywords->setFixedHeight(44);
    auto *fields = new QWidget;
    auto *fieldLayout = new QVBoxLayout(fields);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->addWidget(new FieldChrome(search));
    fieldLayout->addWidget(new FieldChrome(term));
    fieldLayout->addWidget(new FieldChrome(keywords));
    left->addWidget(section("Fields", fields));

    // Both copy buttons share the test's virtual clock, and the close button gets an empty
    // callback because nothing is clicked here.
    left->addWidget(section("Copy and close",
                            row({new CopyButton("vemra --mcp", "Copy command", clock),
                                 new CopyButton("", "Copy JSON", clock), new CloseDetailButton({})})));

    // One badge for each tone, packed at 6 px instead of the row's default 12.
    left->addWidget(section("Pill badges", row({new PillBadge("Neutral", PillBadge::Tone::neutral),
                                                new PillBadge("autocomplete", PillBadge::Tone::accent),
                                                new PillBadge("Strong", PillBadge::Tone::success),
                                                new PillBadge("Fair", PillBadge::Tone::warning),
                                                new PillBadge("Over limit", PillBadge::Tone::danger)},
                                               6)));

    // The first row shows three values under different roles, including one above 100. The second
    // row shows a missing value with the last flag on and off, and a zero.
    auto *metrics = new QWidget;
    auto *metricLayout = new QVBoxLayout(metrics);
    metricLayout->setContentsMargins(0, 0, 0, 0);
    metricLayout->addWidget(row({new MetricBar(72, PaletteRole::Success, 80, false),
                                 new MetricBar(35, PaletteRole::Warning, 80, false),
                                 new MetricBar(150, PaletteRole::Brass, 80, false)}));
    metricLayout->addWidget(row({new MetricBar(std::nullopt, PaletteRole::Success, 80, true),
                                 new MetricBar(std::nullopt, PaletteRole::Success, 80, false),
                                 new MetricBar(0, PaletteRole::Success, 80, false)}));
    left->addWidget(section("Metric bars", metrics));

    // Rank deltas cover a rise, a fall, no change and no value. The two storefronts are built with
    // and without the third argument.
    left->addWidget(section("Rank deltas and storefronts",
                            row({new RankDelta(12), new RankDelta(-3), new RankDelta(0), new RankDelta(std::nullopt),
                                 new StorefrontLabel("\U0001F1FA\U0001F1F8", "us", QString("United States")),
                                 new StorefrontLabel("\U0001F1E9\U0001F1EA", "de")})));

    // The segments cover a four-digit badge with a tooltip, a segment whose last flag is set, and
    // two with neither. Selection 1 matches the "Research" segment's value.
    QList<SegmentedControl::Segment> tabs = {{"Tracking", 0, 1234, QString("Keywords you track"), false},
                                             {"Research", 1, 18, std::nullopt, true},
                                             {"Competitors", 2, {}, std::nullopt, false},
                                             {"Insights", 3, {}, std::nullopt, false}};
    auto *segmented = new SegmentedControl("Keyword tabs", 1, tabs);
    // Selection 7 matches "Week". This control is the one given focus after the page is shown, so
    // its ring appears in the picture.
    auto *focusedSegments = new SegmentedControl("Range", 7, {{"Day", 1, {}, {}, false}, {"Week", 7, {}, {}, false},
                                                              {"Month", 30, {}, {}, false}});
    left->addWidget(section("Segmented control (the second has keyboard focus)", row({segmented, focusedSegments})));

    left->addWidget(section("Celebration badge", row({new CelebrationBadge(true, clock)})));
    left->addStretch(1);

    // Both banners get empty callbacks because nothing is clicked in the gallery.
    right->addWidget(section("Analytics prompt", new AnalyticsPromptBanner({}, {})));
    right->addWidget(section("Error banner", new ErrorBanner("The App Store did not answer. Check your connection and "
                                                             "try again in a minute.",
                                                             {})));
    right->addWidget(section("Warning banner",
                             new WarningBanner("Vemra could not open its database and keeps this session's data in "
                                               "memory only. Nothing you change now will be kept after you quit.",
                                               "exclamationmark.triangle.fill")));

    // The closed row's factory returns a bare widget. The open row's factory returns a label
    // indented 18 px with 8 px below, so the open state has visible content.
    auto *closedRow = new DisclosureRow("Where it came from", false, [] { return new QWidget; });
    auto *openRow = new DisclosureRow("What makes it hard", true, [] {
        auto *label = new TextLabel("Eight of the top ten apps carry the term in their title.", TypeScale::body(),
                                    PaletteRole::Muted);
        label->setContentsMargins(18, 0, 0, 8);
        return label;
    });
    // Zero spacing stacks the two disclosure rows flush, one under the other.
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(closedRow);
    rowsLayout->addWidget(openRow);
    auto *cardContent = new QWidget;
    auto *cardLayout = new QVBoxLayout(cardContent);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(new TextLabel("Suggestion", TypeScale::headline(), PaletteRole::Ink));
    cardLayout->addWidget(rows);
    right->addWidget(section("Card with disclosure rows", new Card(cardContent)));

    // Fed the five events the test built and the context that holds their keyword, so the log can
    // show their entries.
    right->addWidget(section("Alert log", new AlertLogView(events, true, 5, &context, clock)));

    auto *empty = new EmptyStateView("No keywords yet.",
                                     "Add the searches you want to rank for, or let Vemra suggest some from your "
                                     "app's listing and the App Store's autocomplete.",
                                     "text.magnifyingglass", QString("Discover Keywords"), [] {});
    auto *emptyCard = new Card(empty, 0);
    right->addWidget(section("Empty state", emptyCard));
    right->addStretch(1);

    // The page is sized, shown and given one round of event processing so layouts settle before
    // focus is set. Focus given to a hidden widget would not show its ring.
    page->resize(1180, 1180);
    page->show();
    QCoreApplication::processEvents();
    // Only one widget has the focus: the segmented control, which shows its ring.
    focusedSegments->setFocus(Qt::TabFocusReason);
    return page;
}

} // namespace

TEST_F(GalleryTest, RendersEveryComponentInBothSchemes) {
    StoreError error;
    // An in-memory store holds the app and keyword that the alert log refers to, so nothing is
    // written to disk.
    auto container = ModelContainer::makeInMemoryContainer(&error);
    ASSERT_TRUE(container);
    // A virtual clock keeps "now" fixed, so event ages and the copy and celebration timers do not
    // depend on when the test runs.
    auto clock = std::make_shared<Platform::VirtualClock>();
    ModelContext &context = container->mainContext();
    auto writer = context.writer();
    TrackedApp app(1, "Lumen", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, clock->now(), "us");
    ASSERT_TRUE(writer.insert(app));
    Keyword keyword("photo editor", "us", clock->now(), false);
    // Links the keyword to the stored app before the keyword is inserted, so the saved keyword
    // already carries that link.
    keyword.appID = app.persistentID;
    ASSERT_TRUE(writer.insert(keyword));
    ASSERT_TRUE(writer.save());
    std::vector<RankEvent> events;
    // Each event is dated minutesAgo × 60 seconds before the clock's now and tied to the one
    // keyword. For example, 130 gives 7800 seconds earlier, about two hours.
    const auto add = [&](int minutesAgo, RankEventKind kind, std::optional<qint64> from, std::optional<qint64> to) {
        RankEvent event(clock->now().addSecs(-minutesAgo * 60), kind, from, to, false);
        event.keywordID = keyword.persistentID;
        events.push_back(event);
    };
    // Five event kinds, aged from minutes (5) through hours (130) and a day (1560 = 26 h) to days
    // (4320 = 3 d, 12960 = 9 d). The set includes events with no earlier rank and with no later
    // rank.
    add(5, RankEventKind::enteredTop10, 14, 8);
    add(130, RankEventKind::moved, 30, 22);
    add(60 * 26, RankEventKind::droppedOut, 80, std::nullopt);
    add(60 * 24 * 3, RankEventKind::firstRanked, std::nullopt, 37);
    add(60 * 24 * 9, RankEventKind::leftTop50, 48, 53);

    // The override is set before building because the page reads the scheme only when it is built.
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        auto page = buildGallery(context, events, clock);
        // Advancing 1000 ms on the fixture's animation driver lets running animations finish, so
        // the screenshot shows end states.
        animations->advance(1000);
        const QString name = scheme == ColorScheme::light ? "components-light" : "components-dark";
        ViewTest::saveScreenshot(*page, name);
        // The page is drawn in the scheme: its background is Base.
        EXPECT_TRUE(ViewTest::colorNear(ViewTest::pixel(*page, {3, 3}), Palette::color(PaletteRole::Base)));
    }
}
