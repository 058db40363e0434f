// The dialog 公式管理 over a private parameter store and formula file: a formula's way from 新建 to 删除
// through the file, the indicator list and the engine, faults shown at their place, 测试 on given bars,
// and the parameter dialog driving a formula's values.
#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "analysisui/fmFormulaManager.h"
#include "analysisui/fmTechParam.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaStore.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

// Builds n bars whose closes cycle 10, 11, 12, 13 through i % 4. Open equals close, high and low
// sit one above and one below, and volume is 100 times the bar's 1-based index. For n = 12 the
// last two closes are 12 and 13 (bars 10 and 11) and the last volume is 1200; the expected values
// below come from these numbers.
THistoryData Bars(std::size_t n) {
    THistoryData d;
    d.Resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        d.Dates[i] = 20240102 + static_cast<uint32_t>(i);
        d.Close[i] = 10.0f + static_cast<float>(i % 4);
        d.Open[i] = d.Close[i];
        d.High[i] = d.Close[i] + 1;
        d.Low[i] = d.Close[i] - 1;
        d.Volume[i] = 100.0f * static_cast<float>(i + 1);
    }
    return d;
}

class FormulaManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The shipped parameter and example formula files come from the source tree named by
        // SORVIK_SOURCE_DIR, or from the working directory when it is unset. Each test then edits
        // only its own copies in the temporary directory.
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        for (const char* file : {"techparam.xml", "formula-examples.xml"})
            fs::copy_file(fs::path(source ? source : ".") / "data/sys" / file, dir.Path() / file);
        // The order matters: the library is built over the parameter store, and it can only be
        // filled after the formula store has loaded its records.
        params = std::make_unique<TTechParam>(dir.Path().string());
        formulas = std::make_unique<TFormulaStore>(dir.Path().string() + "/");
        std::string error;
        ASSERT_TRUE(formulas->Load(error)) << error;
        library = std::make_unique<TFormulaLibrary>(*params);
        // Load problems are collected but not checked; the tests look only at the dialog's and the
        // stores' behaviour afterwards.
        std::vector<TFormulaProblem> problems;
        library->Load(formulas->Records(), problems);
        // The bar source copies the fixture's bars at call time and reports false when there are
        // none. The second callback counts every save the dialog reports as a change.
        dialog = std::make_unique<TfrmFormulaManager>(
            nullptr, *formulas, *library,
            [this](THistoryData& out) {
                out = bars;
                return bars.Count() > 0;
            },
            [this] { ++changes; });
        // Messages are captured rather than shown, and confirmation answers with the fixture's
        // flag, so a delete can be refused without a real message box.
        dialog->OnMessage = [this](const QString& text) { messages.push_back(text); };
        dialog->OnConfirm = [this](const QString&) { return confirm; };
    }

    // Fills the editor's three fields without pressing any button.
    void Write(const char* name, const char* title, const char* text) {
        dialog->edtName->setText(QString::fromUtf8(name));
        dialog->edtTitle->setText(QString::fromUtf8(title));
        dialog->edtText->setPlainText(QString::fromUtf8(text));
    }
    // Returns the table row whose first column is the name, or -1 when no row matches.
    int Row(const char* name) const {
        for (int row = 0; row < dialog->listFormulas->rowCount(); ++row)
            if (dialog->listFormulas->item(row, 0)->text() == QLatin1String(name)) return row;
        return -1;
    }
    // Checks the parameter store's indicator names, not the dialog's table, so it shows whether a
    // save reached the indicator list.
    bool Listed(const std::string& name) const {
        const std::vector<std::string> names = params->IndicatorNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The formula file as a later start reads it.
    const TFormulaRecord* OnDisk(const std::string& name) {
        // A fresh store reads the file each time, so the answer reflects what was written rather
        // than what is in memory. Keeping it as a member holds the returned record alive until the
        // next call.
        reread = std::make_unique<TFormulaStore>(dir.Path().string() + "/");
        std::string error;
        EXPECT_TRUE(reread->Load(error)) << error;
        return reread->Find(name);
    }
    // Each call uses a fresh engine over the current parameter store and twelve bars. A name the
    // store no longer holds is expected to give an empty result.
    TTechValue Calc(const std::string& name) {
        TStaticTechCalcEngine engine;
        engine.SetParams(params.get());
        engine.SetData(Bars(12));
        TTechValue result;
        engine.CalcByName(name, result);
        return result;
    }

    test::TempDir dir;
    std::unique_ptr<TTechParam> params;
    std::unique_ptr<TFormulaStore> formulas;
    std::unique_ptr<TFormulaLibrary> library;
    std::unique_ptr<TfrmFormulaManager> dialog;
    std::unique_ptr<TFormulaStore> reread;
    // Read by the bar-source callback only when a test runs, so reassigning it later changes what
    // 测试 sees.
    THistoryData bars = Bars(12);
    std::vector<QString> messages;
    int changes = 0;
    bool confirm = true;
};

TEST_F(FormulaManagerTest, NewEditAndDeleteGoThroughTheFileTheListsAndTheEngine) {
    // The list starts with one row per stored record, and the editor stays locked until 新建 or 编辑.
    ASSERT_EQ(dialog->listFormulas->rowCount(), static_cast<int>(formulas->Records().size()));
    EXPECT_FALSE(dialog->edtText->isEnabled());

    dialog->btnNew->click();
    EXPECT_TRUE(dialog->edtText->isEnabled());
    // While a formula is being edited the list is locked, so the selection cannot change
    // underneath the editor.
    EXPECT_FALSE(dialog->listFormulas->isEnabled());
    Write("MYMA", "我的均线", "INPUT:N(2,1,50);\nM:MA(C,N);\n");
    dialog->btnSave->click();
    EXPECT_TRUE(messages.empty());
    // A good save shows no message and reports exactly one change.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(dialog->edtText->isEnabled()) << "the editor closes after a save";
    const int row = Row("MYMA");
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog->listFormulas->item(row, 1)->text(), QStringLiteral("我的均线"));
    ASSERT_NE(OnDisk("MYMA"), nullptr);
    EXPECT_EQ(OnDisk("MYMA")->Title, "我的均线");
    EXPECT_TRUE(Listed("MYMA"));
    EXPECT_EQ(params->GetParam("MYMA").FullName, "我的均线");
    TTechValue values = Calc("MYMA");
    ASSERT_EQ(values.size(), 1u);
    // One output line, M. With N defaulting to 2, bar 3 averages the closes of bars 2 and 3, so
    // (12 + 13) / 2 = 12.5.
    EXPECT_FLOAT_EQ(values[0][3], (12.0f + 13.0f) / 2);

    dialog->listFormulas->selectRow(row);
    dialog->btnEdit->click();
    EXPECT_EQ(dialog->edtName->text(), QStringLiteral("MYMA"));
    EXPECT_EQ(dialog->edtText->toPlainText(), QStringLiteral("INPUT:N(2,1,50);\nM:MA(C,N);\n"));
    Write("MYMA", "翻倍的均线", "INPUT:N(2,1,50);\nM:MA(C,N)*2;\n");
    dialog->btnSave->click();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(OnDisk("MYMA")->Text, "INPUT:N(2,1,50);\nM:MA(C,N)*2;\n");
    EXPECT_EQ(params->GetParam("MYMA").FullName, "翻倍的均线");
    // The saved text doubles M, so bar 3 becomes 12 + 13 = 25. This shows the engine uses the
    // edited formula and not a cached one.
    EXPECT_FLOAT_EQ(Calc("MYMA")[0][3], 12.0f + 13.0f);

    // A rename keeps the place in the file and leaves no record of the old name.
    dialog->listFormulas->selectRow(Row("MYMA"));
    // Only the name changes here; the title and text stay as loaded by 编辑.
    dialog->btnEdit->click();
    dialog->edtName->setText(QStringLiteral("MYMA2"));
    dialog->btnSave->click();
    EXPECT_EQ(OnDisk("MYMA"), nullptr);
    EXPECT_NE(OnDisk("MYMA2"), nullptr);
    EXPECT_FALSE(Listed("MYMA"));
    EXPECT_TRUE(Listed("MYMA2"));

    dialog->listFormulas->selectRow(Row("MYMA2"));
    // OnConfirm now refuses, so this first delete must leave the list, the file and the indicator
    // list untouched.
    confirm = false;
    dialog->btnDelete->click();
    EXPECT_GE(Row("MYMA2"), 0) << "not confirmed";
    EXPECT_TRUE(Listed("MYMA2"));
    confirm = true;
    dialog->btnDelete->click();
    EXPECT_EQ(Row("MYMA2"), -1);
    EXPECT_EQ(OnDisk("MYMA2"), nullptr);
    EXPECT_FALSE(Listed("MYMA2"));
    // The record is gone from the parameter store itself, not only from the name list.
    EXPECT_EQ(params->FindParam("MYMA2"), nullptr);
    EXPECT_TRUE(Calc("MYMA2").empty());
}

TEST_F(FormulaManagerTest, AFaultOfTheTextIsShownWithTheCaretAtItsPlace) {
    struct Case {
        const char* text;
        int line, column;
        int position; // of the caret in the document
    } cases[] = {
        {"A:C;\nB:MA(CLOSE ,5;", 2, 14, 18},
        {"{均线}\nA:XYZ+1;", 2, 3, 7},
        {"{注释}A:C#;", 1, 8, 7},
        {"{\xF0\x9F\x98\x80}A:C#;", 1, 7,
         7}, // a character outside the basic plane is two units in the editor
    };
    for (const Case& c : cases) {
        // Each faulty text goes through both 测试 and 保存, and both must report the same place. 取消
        // then clears the editor for the next run.
        for (QPushButton* button : {dialog->btnTest, dialog->btnSave}) {
            dialog->btnNew->click();
            Write("BAD", "", c.text);
            button->click();
            // The column counts characters while the caret counts editor units. For "{😀}A:C#;" the
            // '#' is column 7, and the caret lands before it at 1 + 2 + 1 + 1 + 1 + 1 = 7.
            const QString where = QStringLiteral("第%1行第%2列").arg(c.line).arg(c.column);
            EXPECT_TRUE(dialog->lblResult->text().startsWith(where))
                << c.text << " " << dialog->lblResult->text().toStdString();
            EXPECT_EQ(dialog->edtText->textCursor().position(), c.position) << c.text;
            EXPECT_TRUE(dialog->edtText->isEnabled()) << "the editor stays open";
            dialog->btnCancel->click();
        }
    }
    // No case may reach the file or report a change.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(OnDisk("BAD"), nullptr);
}

TEST_F(FormulaManagerTest, NamesThatCannotBeSavedAreRefusedBeforeTheFileIsWritten) {
    const std::string existing =
        formulas->Records().empty() ? std::string() : formulas->Records().front().Name;
    ASSERT_FALSE(existing.empty()) << "the shipped examples seed the file";
    // Two names of indicators in the parameter store, a lower-case name, and the name of a formula
    // already in the file must each be refused.
    for (const std::string& name : {std::string("MACD"), std::string("VMA"), std::string("my"), existing}) {
        dialog->btnNew->click();
        Write(name.c_str(), "", "A:C;");
        dialog->btnSave->click();
        EXPECT_FALSE(dialog->lblResult->text().isEmpty()) << name;
        EXPECT_TRUE(dialog->edtText->isEnabled()) << name;
        dialog->btnCancel->click();
    }
    EXPECT_EQ(changes, 0);
    // The refused save did not overwrite the existing formula on disk.
    EXPECT_EQ(OnDisk(existing)->Text, formulas->Find(existing)->Text);
    // MACD keeps its three parameters, so the refused formula with no INPUT did not replace the
    // shipped record.
    EXPECT_EQ(params->GetParam("MACD").ParamSet.size(), 3u);
}

TEST_F(FormulaManagerTest, TestRunsAGoodFormulaOverTheCurrentBars) {
    dialog->btnNew->click();
    Write("T", "", "INPUT:N(2,1,9);\nM:MA(C,N);\nV2:V*2;");
    dialog->btnTest->click();
    // The newest of the twelve bars: closes 12 and 13 (bars 10 and 11), volume 1200.
    EXPECT_EQ(dialog->lblResult->text(), QStringLiteral("测试通过，最新：M=12.50 V2=2400.00"));
    EXPECT_EQ(changes, 0) << "a test saves nothing";

    // With no bars the callback returns false, so 测试 can only compile the formula.
    bars = {};
    dialog->btnTest->click();
    EXPECT_TRUE(dialog->lblResult->text().startsWith(QStringLiteral("编译通过")));
}

TEST_F(FormulaManagerTest, AFileThatCannotBeWrittenIsReportedAndNothingChanges) {
    // The store points into a folder that does not exist. Loading still succeeds, but any write
    // must fail.
    formulas = std::make_unique<TFormulaStore>(dir.File("missing/folder") + "/");
    std::string error;
    ASSERT_TRUE(formulas->Load(error));
    // The replacement dialog has no bar source and no confirmation hook; only saving is exercised.
    dialog =
        std::make_unique<TfrmFormulaManager>(nullptr, *formulas, *library, nullptr, [this] { ++changes; });
    dialog->OnMessage = [this](const QString& text) { messages.push_back(text); };
    dialog->btnNew->click();
    Write("LOST", "", "A:C;");
    dialog->btnSave->click();
    // Exactly one message, and a non-empty one, tells of the failed write.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].isEmpty());
    EXPECT_EQ(formulas->Find("LOST"), nullptr) << "the store is as before";
    EXPECT_FALSE(Listed("LOST"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(dialog->edtText->isEnabled()) << "what was typed stays in the editor";
}

TEST_F(FormulaManagerTest, TheParameterDialogDrivesAFormulasValues) {
    dialog->btnNew->click();
    Write("MYMA", "", "INPUT:N(2,1,50);\nM:MA(C,N);\n");
    dialog->btnSave->click();
    ASSERT_TRUE(Listed("MYMA"));

    std::vector<std::string> refreshed;
    // The parameter dialog runs over the same store that the formula save just extended.
    TfrmTechParam tech(nullptr, *params, [&](const std::string& name) { refreshed.push_back(name); });
    ASSERT_GE(tech.comboTechName->findText(QStringLiteral("MYMA")), 0);
    // Opening the new formula shows its single INPUT, N.
    tech.Open("MYMA");
    EXPECT_EQ(tech.comboTechParamList->currentText(), QStringLiteral("N"));
    // Setting the value writes into the store at once and asks the chart to refresh.
    tech.edtTechValue->setValue(4);
    EXPECT_EQ(params->GetParam("MYMA").ParamSet.at(0).Value, 4);
    EXPECT_FALSE(refreshed.empty());
    // Closes 10 11 12 13 repeating: any four in a row average 11.5.
    EXPECT_FLOAT_EQ(Calc("MYMA")[0][7], 11.5f);
    tech.btnDefault->click();
    // The default comes from INPUT:N(2,1,50), not from the value just set.
    EXPECT_EQ(params->GetParam("MYMA").ParamSet.at(0).Value, 2) << "缺省 is the formula's own default";
}

} // namespace
} // namespace sorvik
