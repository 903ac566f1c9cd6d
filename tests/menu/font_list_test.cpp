// The families offered for a text control's font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/gpi/gpi.h"

namespace {

// The cast matters: std::tolower is undefined for negative values, which a plain char can hold in
// names beyond ASCII.
std::string Lowered(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The comparison is strict and ignores case, so a family listed twice fails just like one out of
// order, and so would "Arial" beside "arial". A list of none or one passes, which is why the tests
// also look for a known family.
void ExpectSortedOnce(const std::vector<std::string>& families) {
    for (std::size_t i = 1; i < families.size(); ++i)
        EXPECT_LT(Lowered(families[i - 1]), Lowered(families[i])) << "out of order or twice: " << families[i];
}

// Matches the whole name, case included.
bool Has(const std::vector<std::string>& families, const std::string& family) {
    return std::find(families.begin(), families.end(), family) != families.end();
}

TEST(ListFamilies, MonospaceFamiliesLoadAsMonospaceFaces) {
    std::vector<std::string> mono = gpi::ListFamilies(true);
    ExpectSortedOnce(mono);
    EXPECT_TRUE(Has(mono, "DejaVu Sans Mono"));  // the platform's own (fonts-dejavu-core)
    for (const std::string& family : mono) {
        const gpi::Font* font = gpi::OpenFont("10." + family);
        ASSERT_NE(font, nullptr) << family;
        // Opening a family may yield another font in its place; comparing the names shows that the
        // listed one was really loaded.
        EXPECT_EQ(gpi::Info(font).family, family);
        EXPECT_TRUE(gpi::Info(font).monospace) << family;
    }
}

TEST(ListFamilies, SansFamiliesAreProportionalAndDistinctFromMonospace) {
    std::vector<std::string> sans = gpi::ListFamilies(false);
    std::vector<std::string> mono = gpi::ListFamilies(true);
    ExpectSortedOnce(sans);
    EXPECT_TRUE(Has(sans, "DejaVu Sans"));
    // Serif families are proportional too, so being not monospace is not enough to be in this
    // list.
    EXPECT_FALSE(Has(sans, "DejaVu Serif"));
    for (const std::string& family : sans) {
        EXPECT_FALSE(Has(mono, family)) << family;
        const gpi::Font* font = gpi::OpenFont("10." + family);
        ASSERT_NE(font, nullptr) << family;
        EXPECT_EQ(gpi::Info(font).family, family);
        EXPECT_FALSE(gpi::Info(font).monospace) << family;
    }
}

}  // namespace
