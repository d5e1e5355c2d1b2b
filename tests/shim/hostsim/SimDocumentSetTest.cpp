// The simulator's document format: what a file describes, and the line of
// each malformed statement.
#include <gtest/gtest.h>

#include <stdexcept>

#include "shim/hostsim/SimDocumentSet.h"

// The size checks use ASSERT_EQ, which ends the test on a mismatch, so the indexing after each of
// them cannot run past the end of a vector.
TEST(SimDocumentSet, ReadsDocumentsBooksFrontAndActiveBook)
{
    const SimDocumentSet set = SimDocumentSet::ReadFile(G_TEST_DATA_DIR "/hostsim/Sample.hostdocs");
    ASSERT_EQ(2u, set.Documents.size());
    EXPECT_EQ("Brochure.indd", set.Documents[0].Name);
    EXPECT_TRUE(set.Documents[0].Saved);
    ASSERT_EQ(2u, set.Documents[0].Pages.size());
    EXPECT_DOUBLE_EQ(595.276, set.Documents[0].Pages[0].first);
    EXPECT_DOUBLE_EQ(841.89, set.Documents[0].Pages[0].second);
    EXPECT_FALSE(set.Documents[1].Saved);
    ASSERT_EQ(1u, set.Documents[1].MissingFonts.size());
    EXPECT_EQ("Minion Pro Regular", set.Documents[1].MissingFonts[0]);
    ASSERT_EQ(1u, set.Books.size());
    // The extra parentheses keep the comma between the two names from splitting the macro's
    // arguments; braces alone do not.
    EXPECT_EQ((std::vector<std::string>{"Brochure.indd", "Price List.indd"}), set.Books[0].Contents);
    EXPECT_EQ("Brochure.indd", set.Front);
    EXPECT_EQ("Catalogue.indb", set.ActiveBook);
}

// Each text is parsed on its own, and the whole message must match, so a change to the parser's
// wording or line count has to be made here too.
TEST(SimDocumentSet, MalformedLinesNameTheirLine)
{
    struct Case {
        const char* Text;
        const char* Message;
    };
    // Lines count from 1, and the message quotes the text at fault: "page 10" on the second line
    // lacks its height, so the quoted number is empty.
    const Case cases[] = {
        {"document \"A\"\n  saved maybe\n", "line 2: \"saved\" takes yes or no"},
        {"page 1 2\n", "line 1: \"page\" outside a document"},
        {"document \"A\"\npage 10 -1\n", "line 2: a positive number is expected, not \"-1\""},
        {"document \"A\"\npage 10\n", "line 2: a positive number is expected, not \"\""},
        {"document A\n", "line 1: a name in double quotes is expected"},
        {"document \"A\nx", "line 1: the name's closing quote is missing"},
        {"front \"Nowhere\"\n", "line 1: no document \"Nowhere\""},
        {"book \"B\"\n  content \"Missing\"\n", "line 2: no document \"Missing\""},
        {"active-book \"B\"\n", "line 1: no book \"B\" before this line"},
        {"document \"A\" extra\n", "line 1: unexpected text \"extra\""},
        {"shelf \"A\"\n", "line 1: unknown statement \"shelf\""},
        {"document \"A\"\nbook \"B\"\n  output \"A\"\n", "line 3: \"A\" is no content of the book before this line"},
        {"document \"A\"\n  save-needed\n", "line 2: \"save-needed\" outside a book"},
        {"book \"B\"\n  invalid\n", "line 2: \"invalid\" outside a document"},
    };
    for (const Case& c : cases) {
        try {
            SimDocumentSet::Parse(c.Text);
            // Reached only when Parse returns without throwing; the failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error for " << c.Text;
        } catch (const std::runtime_error& error) {
            // The std::string makes this a comparison of text; two plain char pointers would be
            // compared by address.
            EXPECT_EQ(std::string(c.Message), error.what()) << c.Text;
        }
    }
}

TEST(SimDocumentSet, ReadsTheFailuresOfDocumentsAndTheOutputOfBooks)
{
    // Each flag follows the document it belongs to, and the checks for false show that it does not
    // spread to the other one. The output line comes after the content lines because it may only
    // name content already listed.
    const SimDocumentSet set = SimDocumentSet::Parse("document \"A\"\n  open-fails\ndocument \"B\"\n  invalid\n"
                                                     "book \"K\"\n  content \"A\"\n  content \"B\"\n"
                                                     "  output \"B\"\n  save-needed\n");
    EXPECT_TRUE(set.Documents[0].OpenFails);
    EXPECT_FALSE(set.Documents[0].Invalid);
    EXPECT_TRUE(set.Documents[1].Invalid);
    EXPECT_FALSE(set.Documents[1].OpenFails);
    EXPECT_EQ((std::vector<std::string>{"B"}), set.Books[0].Output);
    EXPECT_TRUE(set.Books[0].SaveNeeded);
}

TEST(SimDocumentSet, AMissingFileIsAnError)
{
    // A file that cannot be found raises the same exception type as malformed text, rather than
    // giving an empty set.
    EXPECT_THROW(SimDocumentSet::ReadFile(G_TEST_DATA_DIR "/hostsim/NoSuchFile.hostdocs"), std::runtime_error);
}
