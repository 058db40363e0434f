// Renders the indicator parameter and average dialogs into PNG files under the build folder (screenshots/),
// over the process's parameter store, and checks that every control lies inside the one holding it.
#include "analysis/TechParam.h"
#include "analysisui/fmMAConfig.h"
#include "analysisui/fmTechParam.h"

#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace sorvik {
namespace {

QString ShotPath(const QString& name) {
    QDir dir(QStringLiteral(SORVIK_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

void ExpectControlsInside(const QWidget& window) {
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        const QWidget* parent = child->parentWidget();
        if (!child->isVisibleTo(&window) || !parent || child->isWindow()) continue;
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
}

TEST(ScreenshotsOfDialogs, IndicatorParameterAndAverageDialogs) {
    TTechParam& store = TTechParamFactory::GetTechParam();
    TfrmTechParam tech(nullptr, store, [](const std::string&) {});
    tech.Open("MACD");
    tech.comboTechParamList->setCurrentIndex(1);
    tech.show();
    ExpectControlsInside(tech);
    EXPECT_TRUE(tech.grab().save(ShotPath(QStringLiteral("tech_param_dialog.png"))));
    tech.btnCancel->click();

    TfrmMAConfig averages(nullptr, store, [](int) {});
    averages.Open("MA5");
    averages.show();
    ExpectControlsInside(averages);
    EXPECT_TRUE(averages.grab().save(ShotPath(QStringLiteral("ma_config_dialog.png"))));
    averages.btnCancel->click();
}

} // namespace
} // namespace sorvik
