/*
 * Builds a QTextDocument from the rich-text reader's runs. Each run gets a character format: the
 * base font, overridden by the run's font name, size and styles, with the run's colour or
 * textColor. Its text is then split into blocks at newlines. Load opens the file, reads at most
 * the reader's input limit and hands the parsed runs to Fill.
 */
#include "ui/RichText.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

namespace sorvik {

void TRichText::Fill(QTextDocument& document, const std::vector<TRtfRun>& runs, const QColor& textColor,
                     const QFont& baseFont) {
    document.clear();
    document.setDefaultFont(baseFont);
    QTextCursor cursor(&document);
    // One edit block makes the whole fill a single undo step.
    cursor.beginEditBlock();
    for (const TRtfRun& run : runs) {
        QTextCharFormat format;
        QFont font = baseFont;
        if (!run.Format.FontName.empty()) font.setFamily(QString::fromStdString(run.Format.FontName));
        // Half points; a size outside what a screen can show keeps the base size.
        if (run.Format.HalfPoints >= 2 && run.Format.HalfPoints <= 400)
            font.setPointSizeF(run.Format.HalfPoints / 2.0);
        font.setBold(run.Format.Bold);
        font.setItalic(run.Format.Italic);
        font.setUnderline(run.Format.Underline);
        format.setFont(font);
        format.setForeground(run.Format.Color ? QColor::fromRgb(*run.Format.Color) : textColor);
        // Paragraph ends become new blocks; U+2028 stays a line break inside the block.
        const QStringList paragraphs = QString::fromStdString(run.Text).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            // A run "a\nb" inserts a, starts a new block and inserts b. A run ending in a newline
            // leaves an empty block that the next run continues.
            if (i > 0) cursor.insertBlock();
            if (!paragraphs[i].isEmpty()) cursor.insertText(paragraphs[i], format);
        }
    }
    cursor.endEditBlock();
}

bool TRichText::Load(QTextDocument& document, const std::string& path, const QColor& textColor,
                     const QFont& baseFont) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Files longer than kMaxInput are cut to that length, and a read error yields an empty array,
    // which leaves the document empty.
    const QByteArray bytes = file.read(static_cast<qint64>(TRtfReader::kMaxInput));
    Fill(document,
         TRtfReader::Read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
         textColor, baseFont);
    // True once the file opened, even when its content gives no runs.
    return true;
}

} // namespace sorvik
