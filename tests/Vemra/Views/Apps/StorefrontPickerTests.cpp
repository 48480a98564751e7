/*
 * Tests StorefrontPicker, a labelled combo box whose entries are the preferred storefronts, then a
 * divider, then the rest of the table. entries() is checked on its own and against the built
 * menu's row count. Entry text is checked against the flag override and the default locale.
 * Activations are checked against selectionWritten, where the divider writes nothing. A storefront
 * with code xx that is missing from the table shows that entries match whole storefronts, not just
 * codes.
 */
#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Components/StorefrontText.h"

#include "AppsViewTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

using namespace Vemra;
using AppStoreClient::Storefront;
namespace Storefronts = AppStoreClient::Storefronts;

namespace {

class StorefrontPickerTest : public ViewTest::ViewFixture {
protected:
    void TearDown() override {
        StorefrontText::overrideFlagSupport(std::nullopt);
        ViewFixture::TearDown();
    }
};

// A divider entry is an empty optional and is written as a dash so it can be compared.
QStringList codes(const QList<std::optional<Storefront>> &entries) {
    QStringList result;
    for (const auto &entry : entries)
        result << (entry ? entry->code() : QStringLiteral("—"));
    return result;
}

} // namespace

TEST_F(StorefrontPickerTest, PreferredFirstThenEveryOtherInTableOrder) {
    QStringList all;
    for (const Storefront &storefront : Storefronts::all())
        all << storefront.code();
    // The table holds 115 storefronts. The expected lists below are built from it.
    ASSERT_EQ(all.size(), 115);
    const Storefront made("xx", "", "en-XX");

    struct Case { QList<Storefront> preferred; QStringList expected; };
    QStringList withoutDeUs = all;
    withoutDeUs.removeAll("de");
    withoutDeUs.removeAll("us");
    // Empty preferred gives the plain table with no divider. Preferred de and us come first and
    // are removed from the rest. A preferred xx is put in front and removes nothing from the
    // table.
    const Case cases[] = {
        {{}, all},
        {{*Storefronts::storefront("de"), *Storefronts::storefront("us")}, QStringList{"de", "us", "—"} + withoutDeUs},
        // A code the table lacks is offered and removes nothing.
        {{made}, QStringList{"xx", "—"} + all},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(codes(StorefrontPicker::entries(c.preferred)), c.expected);
        StorefrontPicker picker(Storefronts::unitedStates(), "Country", c.preferred);
        // The menu has one row per entry, the divider included.
        EXPECT_EQ(picker.menu()->count(), c.expected.size());
    }
}

TEST_F(StorefrontPickerTest, EntriesReadFlagAndCountryInTheUsersLanguage) {
    StorefrontText::overrideFlagSupport(true);
    StorefrontPicker picker(*Storefronts::storefront("de"), "Country");
    // Each entry is the flag, two spaces, then the country name.
    EXPECT_EQ(picker.menu()->currentText(), QString::fromUtf8("\U0001F1E9\U0001F1EA  Germany"));
    EXPECT_EQ(picker.label()->text(), "Country");
    EXPECT_EQ(picker.menu()->accessibleName(), "Country");

    StorefrontText::overrideFlagSupport(false);
    // Without flags, the code replaces the flag, and the name follows the default locale. The
    // locale is restored to English afterwards because it is global.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    StorefrontPicker german(*Storefronts::storefront("de"), "Country");
    EXPECT_EQ(german.menu()->currentText(), "DE  Deutschland");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    picker.setLabelHidden(true);
    EXPECT_TRUE(picker.label()->isHidden());
}

TEST_F(StorefrontPickerTest, ChoosingWritesTheTableStorefront) {
    // A storefront the table lacks matches no entry until the user picks one.
    const Storefront made("xx", "", "en-XX");
    StorefrontPicker picker(made, "Country", {*Storefronts::storefront("gb")});
    showWindow(picker);
    // The xx storefront matches no entry, so no row is current and the placeholder text shows
    // instead.
    EXPECT_EQ(picker.menu()->currentIndex(), -1);
    EXPECT_FALSE(picker.menu()->placeholderText().isEmpty());

    QSignalSpy written(&picker, &StorefrontPicker::selectionWritten);
    // Row 0 is the preferred gb and writes it. Row 1 is the divider and writes nothing. Japan's
    // row is found through entries() rather than counted by hand.
    emit picker.menu()->activated(0);
    emit picker.menu()->activated(1);   // the divider
    const int japan = int(StorefrontPicker::entries({*Storefronts::storefront("gb")})
                              .indexOf(std::optional<Storefront>(*Storefronts::storefront("jp"))));
    emit picker.menu()->activated(japan);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0][0].value<Storefront>(), *Storefronts::storefront("gb"));
    EXPECT_EQ(written[1][0].value<Storefront>(), *Storefronts::storefront("jp"));
    EXPECT_EQ(picker.selection(), *Storefronts::storefront("jp"));
    EXPECT_EQ(picker.menu()->currentIndex(), japan);

    // A storefront equal in code but not in id and locale is not the table's entry.
    picker.setSelection(Storefront("jp", "", "en-jp"));
    // The mismatched storefront clears the current row, and since setSelection is not a user pick,
    // nothing is written.
    EXPECT_EQ(picker.menu()->currentIndex(), -1);
    EXPECT_EQ(written.size(), 2);
}

TEST_F(StorefrontPickerTest, Screenshots) {
    // de is both the selection and the first preferred entry, and the label must be shown.
    AppsViewTest::screenshots("storefront-picker", [] {
        return new StorefrontPicker(*Storefronts::storefront("de"), "Country",
                                    {*Storefronts::storefront("de"), *Storefronts::storefront("us")});
    }, [](QWidget &view) {
        auto &picker = static_cast<StorefrontPicker &>(view);
        EXPECT_EQ(picker.selection().code(), "de");
        EXPECT_TRUE(picker.label()->isVisibleTo(&picker));
    });
    // The open menu, a window of its own: it stays open for the picture, which draws it in place.
    AppsViewTest::screenshots(
        "storefront-picker-open",
        [] {
            return new StorefrontPicker(*Storefronts::storefront("de"), "Country",
                                        {*Storefronts::storefront("de"), *Storefronts::storefront("us")});
        },
        [](QWidget &view) {
            auto &picker = static_cast<StorefrontPicker &>(view);
            // The popup is its own window, so it is checked through the view's window, and it must
            // be laid out whole as well.
            picker.menu()->showPopup();
            QCoreApplication::processEvents();
            QWidget &popup = *picker.menu()->view()->window();
            EXPECT_TRUE(popup.isVisible());
            EXPECT_TRUE(ViewTest::laidOutWhole(popup));
            ASSERT_TRUE(picker.storefrontAt(0));
            EXPECT_EQ(picker.storefrontAt(0)->code(), "de");   // the preferred come first
        });
}
