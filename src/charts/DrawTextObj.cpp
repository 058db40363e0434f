/*
 * Paints texts by exclusive-or of cached pictures and drives the editor that makes or replaces
 * them. BeginCreate opens the editor over the hit text or at the click, the editor's Enter and
 * Escape callbacks run AcceptEditor and CloseEditor, and edited_ holds the replaced text's index
 * in between.
 */
#include "charts/DrawTextObj.h"

#include "charts/TextToolEditor.h"
#include "ui/MsgDefs.h"

#include <QFontMetrics>
#include <QImage>

#include <algorithm>

namespace sorvik {
namespace {

const QColor kTextColor(0xFF, 0xFF, 0x00);

QFont TextFont() {
    return QFont(QStringLiteral("宋体"), 14);
}

} // namespace

const QImage& TDrawTextObj::Picture(const TTextFigure& f, bool selected) {
    // The key is the text plus one byte for the selected look, so each text keeps at most two
    // pictures until ClearAll.
    std::string key = f.Text;
    key.push_back(selected ? '\1' : '\0');
    auto found = pictures_.find(key);
    if (found != pictures_.end()) return found->second;
    const QString text = QString::fromStdString(f.Text);
    QFont font = TextFont();
    font.setUnderline(selected);
    const QFontMetrics metrics(font);
    // Example: an advance of 120 and a height of 17 give a 121 by 23 picture; larger texts are cut
    // to 400 by 50.
    QImage picture(std::min(metrics.horizontalAdvance(text) + 1, kPictureWidth),
                   std::min(metrics.height() + 6, kPictureHeight), QImage::Format_RGB32);
    // On black the exclusive-or changes the chart only under the glyphs, and a second draw of the
    // same picture removes them.
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(kTextColor);
    p.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignTop, text);
    p.end();
    return pictures_.emplace(std::move(key), std::move(picture)).first->second;
}

void TDrawTextObj::DrawItem(int i) {
    if (i < 0 || i >= ItemCount()) return;
    TTextFigure& f = Item(i);
    const QImage& picture = Picture(f, i == SelIndex);
    f.Width = picture.width();
    f.Height = picture.height();
    TScreenPoint corner;
    if (TextShown(*DrawInfo, f, corner)) XorImage(corner.X, corner.Y, picture);
}

void TDrawTextObj::BeginCreate(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    if (!OwnerForm) return;
    if (!Editor) {
        Editor = new TTextToolEditor(OwnerForm);
        Editor->OnEnter = [this] { AcceptEditor(); };
        Editor->OnEscape = [this] { CloseEditor(); };
    }
    // A text under the mouse is edited in place; otherwise a new one starts at the click.
    edited_ = HitIndex;
    if (edited_ >= 0) {
        const TTextFigure& f = Item(edited_);
        Editor->setFont(QFont());
        Editor->setMaxLength(20);
        Editor->setText(QString::fromStdString(f.Text));
        Editor->setGeometry(DrawInfo->IndexToX(f.Index), DrawInfo->PriceToY(f.Price), 155,
                            Editor->sizeHint().height());
    } else {
        Editor->setFont(TextFont());
        Editor->setMaxLength(30);
        Editor->clear();
        Editor->setGeometry(x, y, 300, Editor->sizeHint().height());
    }
    Editor->Open();
}

void TDrawTextObj::AcceptEditor() {
    if (!Editor || Editor->text().isEmpty()) return;
    if (edited_ >= 0 && edited_ < ItemCount()) {
        // The replaced text is removed and the new one appended at the editor's position, so an
        // edited text moves to the end of the list.
        auto& items = CurrentItems();
        items.erase(items.begin() + edited_);
        SelIndex = HitIndex = -1;
    }
    CurrentItems().push_back(NewText(*DrawInfo, Editor->x(), Editor->y(), Editor->text().toStdString()));
    CloseEditor();
    if (OnTextChanged) OnTextChanged();
    // Outside a mouse operation there is no painter on the chart's picture: the window paints it anew.
    if (OwnerForm) PostMessage(OwnerForm, WM_CHILD_REPAINT);
}

void TDrawTextObj::CloseEditor() {
    // Cleared so a later accept replaces nothing.
    edited_ = -1;
    if (Editor) Editor->Close();
}

bool TDrawTextObj::EditorOpen() const {
    return Editor && !Editor->isHidden();
}

void TDrawTextObj::ClearAll() {
    CloseEditor();
    pictures_.clear();
    TDrawObjectList<TTextFigure>::ClearAll();
}

} // namespace sorvik
