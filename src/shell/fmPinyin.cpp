/*
 * Builds the keyboard wizard's list and input line, registers itself as the key center's Wizard
 * and routes each chosen line to the key center's EntryChosen. The key center drives the window
 * from then on. SetInput shows the typed text, ShowResults refills the list from GetResults, and
 * the WM_WIZARD_SHOW and WM_WIZARD_CLOSE messages place and show it or hide it. An event filter
 * passes each key pressed in the list to HandleKeyDown first. ChooseSelected copies the selected
 * full result line, hides the window, calls WizardHidden and only then calls OnChosen.
 */
#include "shell/fmPinyin.h"

#include "platform/GbkText.h"
#include "shell/KeyCenter.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"
#include "ui/VirtualKey.h"
#include "ui/WindowKinds.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace sorvik {

namespace {

const QColor kInfoBackground(0xFF, 0xFF, 0xE1);

// Registers the font substitutes before the font is built, and sizes it in pixels to match the
// window's fixed pixel geometry.
QFont PixelFont(const QString& family, int pixels) {
    RegisterFontSubstitutes();
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Changes only the Base and Text roles, so every other role keeps the style's colour.
void Colour(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, kInfoBackground);
    palette.setColor(QPalette::Text, Qt::darkBlue);
    widget->setPalette(palette);
}

} // namespace

TfrmPinyin::TfrmPinyin(QWidget* parent, TKeyCenter* keyCenter)
    : QWidget(parent, kToolWindowFlags | Qt::WindowStaysOnTopHint), lbxResultStr(new QListWidget(this)),
      edtInput(new QLineEdit(this)), keyCenter_(keyCenter ? keyCenter : &GetKeyCenter()) {
    FormCreate();
}

// Unregisters only while the key center still names this window as its wizard, so destroying a
// window that is no longer the wizard leaves the current one registered.
TfrmPinyin::~TfrmPinyin() {
    if (keyCenter_->Wizard != this) return;
    keyCenter_->WizardHidden(this);
    keyCenter_->Wizard = nullptr;
}

void TfrmPinyin::FormCreate() {
    setWindowTitle(QStringLiteral("请输入拼音或代码"));
    // The client height is the list's 174 pixels plus 20 pixels for the input line placed below
    // it.
    setFixedSize(kClientWidth, kClientHeight);

    lbxResultStr->setGeometry(0, 0, kClientWidth, kListHeight);
    lbxResultStr->setFont(PixelFont(QStringLiteral("宋体"), 12));
    lbxResultStr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbxResultStr->setUniformItemSizes(true);
    Colour(lbxResultStr);
    // On the list the filter previews keys; on the input line it catches focus so focus can be
    // sent back to the list.
    lbxResultStr->installEventFilter(this);
    connect(lbxResultStr, &QListWidget::itemDoubleClicked, this, &TfrmPinyin::lbxResultStrDblClick);

    edtInput->setGeometry(0, kListHeight, kClientWidth, kClientHeight - kListHeight);
    edtInput->setFont(PixelFont(QStringLiteral("Courier New"), 13));
    edtInput->setMaxLength(kInputLength);
    // The text changes only through SetInput; typing reaches the key center through the list's key
    // preview.
    edtInput->setReadOnly(true);
    Colour(edtInput);
    edtInput->installEventFilter(this);

    // Focusing the window lands on the list, which is where the key preview is installed.
    setFocusProxy(lbxResultStr);
    // The default handler hands the choice to the key center; callers may replace it.
    OnChosen = [this](QObject* sender) { keyCenter_->EntryChosen(sender); };
    keyCenter_->Wizard = this;
}

void TfrmPinyin::SetInput(const std::string& text) {
    InputText = text;
    // InputText keeps the text as given, and the line shows it in upper case, so "abc" is shown as
    // "ABC".
    edtInput->setText(QString::fromStdString(text).toUpper());
}

void TfrmPinyin::ShowResults() {
    const std::span<const std::string> results = keyCenter_->GetResults();
    lbxResultStr->clear();
    for (const std::string& line : results) {
        // Shows the part before the first comma; with no comma, find returns npos and substr keeps
        // the whole line. For example, "ABC,123" is shown as "ABC". The GBK text is converted to
        // UTF-8 for display.
        const std::string_view shown = std::string_view(line).substr(0, line.find(','));
        // The item is created with the list as its parent, so the list owns it and the clear above
        // deletes the previous items.
        auto* item = new QListWidgetItem(QString::fromStdString(GbkToUtf8(shown)), lbxResultStr);
        item->setSizeHint(QSize(kClientWidth, kItemHeight));
    }
    // With no results, the previous choice is dropped so it cannot be reported again.
    if (results.empty()) {
        ChosenLine.clear();
        return;
    }
    // Stores the whole line, including the part after the comma.
    lbxResultStr->setCurrentRow(0);
    ChosenLine = results[0];
}

void TfrmPinyin::ChooseSelected() {
    const std::span<const std::string> results = keyCenter_->GetResults();
    // currentRow is -1 when nothing is selected; a row outside the current results also clears the
    // choice.
    const int row = lbxResultStr->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < results.size())
        ChosenLine = results[static_cast<std::size_t>(row)];
    else
        ChosenLine.clear();
    // The input is emptied and the key center told of the hide before OnChosen runs, and OnChosen
    // runs only when a line was chosen.
    SetInput({});
    hide();
    keyCenter_->WizardHidden(this);
    if (!ChosenLine.empty() && OnChosen) OnChosen(this);
}

void TfrmPinyin::edtInputEnter() {
    lbxResultStr->setFocus();
}

void TfrmPinyin::lbxResultStrDblClick() {
    ChooseSelected();
}

bool TfrmPinyin::event(QEvent* event) {
    if (IsMessage(event, WM_WIZARD_SHOW)) {
        const auto* message = static_cast<const TMessageEvent*>(event);
        // WParam and LParam carry the screen position; focus goes to the list so the next keys
        // pass through the preview.
        move(static_cast<int>(message->WParam), static_cast<int>(message->LParam));
        show();
        activateWindow();
        lbxResultStr->setFocus();
        return true;
    }
    if (IsMessage(event, WM_WIZARD_CLOSE)) {
        hide();
        return true;
    }
    return QWidget::event(event);
}

bool TfrmPinyin::eventFilter(QObject* watched, QEvent* event) {
    // Key preview: the key center sees every key first; the list box still gets it afterwards.
    if (watched == lbxResultStr && event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<const QKeyEvent*>(event);
        // Keys that VirtualKeyOf maps to 0 skip the key center.
        uint16_t key = VirtualKeyOf(*keyEvent);
        if (key != 0) keyCenter_->HandleKeyDown(this, key, ShiftStateOf(keyEvent->modifiers()));
    } else if (watched == edtInput && event->type() == QEvent::FocusIn) {
        // Focus reaching the read-only line is sent back to the list.
        edtInputEnter();
    }
    // The base class filters nothing, so the list box still receives the key.
    return QWidget::eventFilter(watched, event);
}

// Accepting stops the key from travelling on to the parent.
void TfrmPinyin::keyPressEvent(QKeyEvent* event) {
    // Keys the list box left alone have been through the key center already.
    event->accept();
}

void TfrmPinyin::closeEvent(QCloseEvent* event) {
    // A user close also tells the key center that the wizard is hidden.
    QWidget::closeEvent(event);
    keyCenter_->WizardHidden(this);
}

} // namespace sorvik

// The meta-object code stays in this object file, so linking the window does not pull in every other
// window of the library.
#include "moc_fmPinyin.cpp"
