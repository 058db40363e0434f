// The shipped example formulas: every one compiles, the screening ones end in a condition and the
// indicator ones draw lines.
#include "formula/Formula.h"
#include "formula/FormulaStore.h"
#include "screening/FormulaScreen.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace sorvik {
namespace {

// Seeds a store from the shipped examples and compiles each record. EndsInCondition must hold for
// the three screening names and for no other record. The last loop catches an expected example
// that is absent from the file, which iterating the records alone would not notice.
TEST(FormulaStoreExamples, EveryExampleCompilesAndScreeningOnesEndInACondition) {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    test::TempDir dir;
    std::filesystem::copy_file(std::string(source) + "/data/sys/formula-examples.xml",
                               dir.File("formula-examples.xml"));
    TFormulaStore store(dir.Path().string() + "/");
    std::string error;
    ASSERT_TRUE(store.Load(error)) << error;

    const std::set<std::string> screening = {"MA2CROSS", "VOLBRK", "CHANBRK"};
    std::set<std::string> seen;
    for (const TFormulaRecord& r : store.Records()) {
        SCOPED_TRACE(r.Name);
        seen.insert(r.Name);
        TFormula formula;
        TFormulaError fault;
        ASSERT_TRUE(TFormula::Compile(r.Text, formula, fault))
            << fault.Line << ":" << fault.Column << " " << fault.Message;
        // Every shipped example declares at least one INPUT parameter.
        EXPECT_FALSE(formula.Params().empty());
        EXPECT_EQ(TFormulaScreen::EndsInCondition(formula), screening.count(r.Name) > 0);
    }
    for (const char* name : {"MA2CROSS", "VOLBRK", "MACDF", "KDJF", "PCHAN", "CHANBRK"})
        EXPECT_TRUE(seen.count(name)) << name;
}

} // namespace
} // namespace sorvik
