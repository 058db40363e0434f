/*
 * Loads the formula store from data/sys and builds a formula library on the technical parameter
 * set. The store and library are edited through the formula manager dialog, and each formula the
 * library holds is published as a command in the data center's command table. Until LoadFormulas
 * has run, ShowFormulaManager does nothing and RegisterFormulaCommands registers no rows. When the
 * dialog reports a change, FormulasChanged rebuilds the commands, refills the indicator combo and
 * moves the chart off an indicator that no longer exists.
 */
#include "shell/ControlCenter.h"

#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "analysisui/fmFormulaManager.h"
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "datacenter/DataCenter.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaStore.h"
#include "market/CodeTable.h"
#include "platform/AppDir.h"
#include "platform/GbkText.h"

namespace sorvik {

void TControlCenter::LoadFormulas() {
    Formulas = std::make_unique<TFormulaStore>(AppPath("data/sys/"));
    FormulaLibrary = std::make_unique<TFormulaLibrary>(TTechParamFactory::GetTechParam());
    std::string error;
    // A load error is shown, but the library is still built from the records the store holds.
    if (!Formulas->Load(error)) Message(QString::fromStdString(error), true);
    std::vector<TFormulaProblem> problems;
    FormulaLibrary->Load(Formulas->Records(), problems);
}

void TControlCenter::UnloadFormulas() {
    FormulaLibrary.reset();
    Formulas.reset();
}

void TControlCenter::ShowFormulaManager() {
    if (!Formulas || !FormulaLibrary) return;
    // 测试 runs over the bars the K-line chart shows.
    auto series = [this](THistoryData& out) {
        TGraphHolder* holder = GraphHolder();
        if (!holder || !holder->HistoryGraph) return false;
        out = holder->HistoryGraph->KLine.Shown;
        return out.Count() > 0;
    };
    auto* dialog =
        new TfrmFormulaManager(MainForm, *Formulas, *FormulaLibrary, series, [this] { FormulasChanged(); });
    // The dialog deletes itself when closed, so nothing here keeps a pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->OnMessage = [this](const QString& text) { Message(text, true); };
    dialog->OnConfirm = [this](const QString& text) { return Confirm(text); };
    // A set OnShowFormulaManager takes over showing the dialog; otherwise open() shows it without
    // blocking.
    if (OnShowFormulaManager)
        OnShowFormulaManager(*dialog);
    else
        dialog->open();
}

void TControlCenter::RegisterFormulaCommands() {
    if (!DataCenter) return;
    // Rows are built fresh on each call and replace the previous extra rows, so a deleted formula
    // loses its command. Without formulas the list becomes empty.
    std::vector<TCmdTable::TExtraRow> rows;
    if (Formulas && FormulaLibrary)
        for (const TFormulaRecord& record : Formulas->Records()) {
            // Records that the library does not hold get no command.
            if (!FormulaLibrary->Find(record.Name)) continue;
            // The wizard types at most a key field's bytes: a longer name is reached by its beginning.
            std::string key = record.Name.substr(0, sizeof(TCmdEntry::Key));
            // The title, or the name when the title is empty, is converted to GBK for display.
            rows.push_back({std::move(key), Utf8ToGbk(record.Title.empty() ? record.Name : record.Title),
                            [this, name = record.Name](TCmdTable&, const std::string&) {
                                if (CurrentWindow == TChildWindowType::cwtGraph) SelectIndicator(name);
                            }});
        }
    DataCenter->CmdTable().SetExtraRows(std::move(rows));
}

void TControlCenter::FormulasChanged() {
    // The commands are rebuilt first, then the indicator combo, then the chart's indicator.
    RegisterFormulaCommands();
    if (Main) Main->FillIndicators();
    if (TGraphHolder* holder = GraphHolder()) {
        // A formula deleted while the chart shows it gives way to the first indicator.
        const TTechParam& store = TTechParamFactory::GetTechParam();
        if (!store.FindParam(holder->Indicator())) holder->SetIndicator("MACD");
        ShowChartStateInBoxes();
    }
    // An empty name is handed to ParamChanged before the repaint.
    RefreshIndicator({});
}

} // namespace sorvik
