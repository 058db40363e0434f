#pragma once
// The text tool: texts typed into an editor opened on the chart window at the mouse-down point, painted
// yellow exclusive-or at their bar and price. The text under the mouse is edited in place instead.
#include "charts/DrawObjectList.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <string>
#include <unordered_map>

class QWidget;

namespace sorvik {

class TTextToolEditor;

class TDrawTextObj : public TDrawObjectList<TTextFigure> {
public:
    static constexpr int kPictureWidth = 400, kPictureHeight = 50;

    using TDrawObjectList<TTextFigure>::TDrawObjectList;

    void MoveHandle(int, int, TDrawHit, int) override {}
    void DrawItem(int i) override;
    void BeginCreate(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void DragCreate(Qt::KeyboardModifiers, int, int) override {}
    void EndCreate(int, int) override {}
    void ClearAll() override;

    // Enter: a non-empty text replaces the edited one (if any) and is shown; an empty one changes nothing.
    void AcceptEditor();
    void CloseEditor();
    bool EditorOpen() const;

    QWidget* OwnerForm = nullptr;
    QPointer<TTextToolEditor> Editor;
    // A text was added or replaced.
    std::function<void()> OnTextChanged;

private:
    // A text's picture (yellow on black) with its underline when selected; made once per text.
    const QImage& Picture(const TTextFigure& f, bool selected);

    int edited_ = -1;
    std::unordered_map<std::string, QImage> pictures_;
};

} // namespace sorvik
