// The user's formula file: what is saved reads back byte for byte, a damaged file is kept aside, the
// first start seeds the examples, and the list edits keep names unique and positions stable.
#include "formula/FormulaStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sorvik {

// Field-wise equality so that EXPECT_EQ can compare record vectors. It sits in namespace sorvik so
// argument-dependent lookup finds it.
bool operator==(const TFormulaRecord& a, const TFormulaRecord& b) {
    return a.Name == b.Name && a.Title == b.Title && a.Text == b.Text;
}

// gtest finds this through argument-dependent lookup and prints records readably in failure
// messages.
void PrintTo(const TFormulaRecord& r, std::ostream* out) {
    *out << "{" << r.Name << ", " << r.Title << ", " << r.Text << "}";
}

namespace {

using test::TempDir;

// Binary mode keeps the bytes exact for the comparisons below.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The store is given its folder with a trailing slash.
std::string SysDir(const TempDir& dir) {
    return dir.Path().string() + "/";
}

// XML-special characters, a CDATA terminator, CRLF, leading and trailing blanks and an empty text
// must all read back exactly and in order.
TEST(FormulaStore, SavedRecordsReadBackUnchanged) {
    TempDir dir;
    const std::vector<TFormulaRecord> records = {
        {"MYMA", "我的均线 \"快\" & <慢>", "{均线} INPUT:N(5,1,100);\nM:MA(C,N);"},
        {"QUOTE_1", "", "A:=\"{x}\"; {注释 {不嵌套}\r\nB:A>1 AND C<>O;\n\n"},
        {"EMPTY", "只有标题", ""},
        {"SPACES", "  前后空格  ", "  X:C;  \n\t"},
        {"Z9", "引号'单'", "X:C>REF(C,1)&&]]><![CDATA[;"},
    };
    TFormulaStore store(SysDir(dir));
    for (const TFormulaRecord& r : records) store.Put(r);
    std::string error;
    ASSERT_TRUE(store.Save(error)) << error;
    EXPECT_TRUE(error.empty());
    // The file is UTF-8 text: the Chinese title is there as its own bytes.
    EXPECT_NE(ReadText(store.File()).find("我的均线"), std::string::npos);

    TFormulaStore again(SysDir(dir));
    ASSERT_TRUE(again.Load(error)) << error;
    EXPECT_EQ(again.Records(), records);
    ASSERT_NE(again.Find("QUOTE_1"), nullptr);
    EXPECT_EQ(again.Find("QUOTE_1")->Text, records[1].Text);
    EXPECT_EQ(again.Find("NONE"), nullptr);
}

// Each of these fails the load: not XML, an unclosed element, the wrong root element, an invalid
// name, a duplicate name, an empty file. The bytes move to formulas.xml.bad unchanged, and the
// list stays empty.
TEST(FormulaStore, DamagedFileIsKeptAsideAndTheListIsEmpty) {
    const char* const damaged[] = {
        "not xml at all",
        "<?xml version=\"1.0\"?><Formulas><Formula Name=\"A\">X:C;</Formulas>",
        "<Other><Formula Name=\"A\" Title=\"\">X:C;</Formula></Other>",
        "<Formulas><Formula Name=\"bad name\" Title=\"\">X:C;</Formula></Formulas>",
        "<Formulas><Formula Name=\"A\">X:C;</Formula><Formula Name=\"A\">Y:C;</Formula></Formulas>",
        "",
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        TempDir dir;
        // The examples are present so the test shows they are not seeded over a damaged user file.
        dir.Write("formula-examples.xml", "<Formulas><Formula Name=\"EX\">X:C;</Formula></Formulas>");
        dir.Write("formulas.xml", bytes);
        TFormulaStore store(SysDir(dir));
        std::string error;
        EXPECT_FALSE(store.Load(error));
        EXPECT_NE(error.find("损坏"), std::string::npos) << error;
        EXPECT_NE(error.find("formulas.xml.bad"), std::string::npos) << error;
        // Neither the examples nor anything else replace what the user had.
        EXPECT_TRUE(store.Records().empty());
        EXPECT_FALSE(std::filesystem::exists(store.File()));
        EXPECT_EQ(ReadText(dir.File("formulas.xml.bad")), bytes);
    }
}

// An existing .bad file is kept, and the new damaged file takes the next name, .bad2.
TEST(FormulaStore, SecondDamagedFileDoesNotReplaceTheFirstKeptAside) {
    TempDir dir;
    dir.Write("formulas.xml", "first");
    dir.Write("formulas.xml.bad", "older");
    TFormulaStore store(SysDir(dir));
    std::string error;
    EXPECT_FALSE(store.Load(error));
    EXPECT_NE(error.find("formulas.xml.bad2"), std::string::npos) << error;
    EXPECT_EQ(ReadText(dir.File("formulas.xml.bad")), "older");
    EXPECT_EQ(ReadText(dir.File("formulas.xml.bad2")), "first");
}

// A folder where the file should be cannot be read. This is reported as unreadable, not as
// damaged, and nothing is moved.
TEST(FormulaStore, UnreadableFileIsReportedAndLeftInPlace) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "formulas.xml");
    TFormulaStore store(SysDir(dir));
    std::string error;
    EXPECT_FALSE(store.Load(error));
    EXPECT_NE(error.find("无法读取"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(store.File()));
    EXPECT_FALSE(std::filesystem::exists(dir.File("formulas.xml.bad")));
}

// With no formulas.xml, Load seeds the examples, decodes entities such as &gt;, and writes the
// user file without a Save call.
TEST(FormulaStore, FirstStartSeedsTheExamplesOnce) {
    TempDir dir;
    dir.Write("formula-examples.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Formulas>"
                                      "<Formula Name=\"EXA\" Title=\"例一\">X:MA(C,5);</Formula>"
                                      "<Formula Name=\"EXB\" Title=\"例二\">Y:C&gt;O;</Formula></Formulas>");
    TFormulaStore store(SysDir(dir));
    std::string error;
    ASSERT_TRUE(store.Load(error)) << error;
    const std::vector<TFormulaRecord> seeded = {{"EXA", "例一", "X:MA(C,5);"}, {"EXB", "例二", "Y:C>O;"}};
    EXPECT_EQ(store.Records(), seeded);
    EXPECT_TRUE(std::filesystem::exists(store.File()));

    // The user's deletions stay: the examples come only when the file is missing.
    ASSERT_TRUE(store.Remove("EXA"));
    ASSERT_TRUE(store.Save(error)) << error;
    TFormulaStore again(SysDir(dir));
    ASSERT_TRUE(again.Load(error)) << error;
    EXPECT_EQ(again.Records(), std::vector<TFormulaRecord>({seeded[1]}));
}

// An empty string means no examples file is written at all. Both cases still load successfully,
// with no records.
TEST(FormulaStore, MissingOrDamagedExamplesGiveAnEmptyList) {
    for (const char* examples : {"", "<broken"}) {
        SCOPED_TRACE(examples);
        TempDir dir;
        if (*examples) dir.Write("formula-examples.xml", examples);
        TFormulaStore store(SysDir(dir));
        std::string error;
        EXPECT_TRUE(store.Load(error)) << error;
        EXPECT_TRUE(store.Records().empty());
        // The shipped file is never moved aside: it is not the user's.
        EXPECT_FALSE(std::filesystem::exists(dir.File("formula-examples.xml.bad")));
    }
}

// There are at least five shipped examples, and each has a title and a text.
TEST(FormulaStore, ShippedExamplesSeedTheStore) {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TempDir dir;
    std::filesystem::copy_file(std::string(source) + "/data/sys/formula-examples.xml",
                               dir.File("formula-examples.xml"));
    TFormulaStore store(SysDir(dir));
    std::string error;
    ASSERT_TRUE(store.Load(error)) << error;
    ASSERT_GE(store.Records().size(), 5u);
    for (const TFormulaRecord& r : store.Records()) {
        EXPECT_FALSE(r.Title.empty()) << r.Name;
        EXPECT_FALSE(r.Text.empty()) << r.Name;
    }
}

// Save does not create the missing folders, so it fails with a message.
TEST(FormulaStore, SaveIntoAMissingFolderFails) {
    TempDir dir;
    TFormulaStore store(dir.File("no/such/folder"));
    store.Put({"A", "", "X:C;"});
    std::string error;
    EXPECT_FALSE(store.Save(error));
    EXPECT_NE(error.find("无法保存"), std::string::npos) << error;
}

// Put replaces a record with the same name where it stands. Replace keeps the old record's
// position, removes any other record holding the new name, and appends when the old name is
// absent. Remove reports whether it found the name.
TEST(FormulaStore, EditsKeepNamesUniqueAndPositionsStable) {
    TempDir dir;
    TFormulaStore store(SysDir(dir));
    store.Put({"A", "a", "X:C;"});
    store.Put({"B", "b", "X:O;"});
    store.Put({"C", "c", "X:H;"});
    store.Put({"B", "b2", "X:L;"}); // same name: replaced where it stands
    EXPECT_EQ(store.Records(),
              std::vector<TFormulaRecord>({{"A", "a", "X:C;"}, {"B", "b2", "X:L;"}, {"C", "c", "X:H;"}}));

    store.Replace("A", {"RENAMED", "r", "X:V;"}); // a rename keeps the position
    EXPECT_EQ(store.Records(), std::vector<TFormulaRecord>(
                                   {{"RENAMED", "r", "X:V;"}, {"B", "b2", "X:L;"}, {"C", "c", "X:H;"}}));

    // The old C at the end is removed, so two records remain.
    store.Replace("RENAMED", {"C", "c2", "X:C;"}); // onto a taken name: the other record goes
    EXPECT_EQ(store.Records(), std::vector<TFormulaRecord>({{"C", "c2", "X:C;"}, {"B", "b2", "X:L;"}}));

    // The old name is unknown, so the record is appended at the end.
    store.Replace("MISSING", {"D", "d", "X:C;"});
    EXPECT_EQ(store.Records().back(), (TFormulaRecord{"D", "d", "X:C;"}));

    EXPECT_TRUE(store.Remove("B"));
    EXPECT_FALSE(store.Remove("B"));
    EXPECT_EQ(store.Records().size(), 2u);
}

// In these cases a name passes when it starts with an uppercase ASCII letter, uses uppercase
// letters, digits or underscores, and has at most 16 characters: 16 letters pass and 17 fail.
TEST(FormulaStore, ValidNames) {
    const std::pair<const char*, bool> cases[] = {
        {"MA2CROSS", true},     {"A", true},         {"X_1", true},   {"ABCDEFGHIJKLMNOP", true},
        {"ABCDEFGHIJKLMNOPQ", false}, {"", false},   {"1ABC", false}, {"_ABC", false},
        {"abc", false},         {"MA 5", false},     {"均线", false}, {"MA-5", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(TFormulaStore::ValidName(name), valid) << name;
}

} // namespace
} // namespace sorvik
