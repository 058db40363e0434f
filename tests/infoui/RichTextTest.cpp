// Runs of the rich-text reader as a QTextDocument: paragraphs become blocks, formats reach the characters.
#include "ui/RichText.h"
#include "support/TempDir.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

// Fragment positions count from the document's start, so the block's position is subtracted before
// comparing with offset. An offset that no fragment covers gives a default format.
QTextCharFormat FormatAt(const QTextDocument& document, int block, int offset) {
    const QTextBlock b = document.findBlockByNumber(block);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (offset >= f.position() - b.position() && offset < f.position() - b.position() + f.length())
            return f.charFormat();
    }
    return {};
}

TEST(RichText, ParagraphsBecomeBlocksAndFormatsReachTheText) {
    QTextDocument document;
    const QFont base(QStringLiteral("Sans"), 9);
    TRtfFormat bold;
    bold.Bold = true;
    bold.Color = 0xFF0000;
    bold.HalfPoints = 32;
    bold.FontName = "Arial";
    // Runs with no format take the colour passed here, yellow.
    TRichText::Fill(document,
                    {TRtfRun{"市场\n快讯", {}}, TRtfRun{"涨", bold},
                     TRtfRun{"a\xE2\x80\xA8"
                             "b",
                             {}}},
                    Qt::yellow, base);
    // The \n in the first run starts a new block, while U+2028 stays inside the second block as a
    // line separator character.
    ASSERT_EQ(document.blockCount(), 2);
    EXPECT_EQ(document.findBlockByNumber(0).text(), QStringLiteral("市场"));
    EXPECT_EQ(document.findBlockByNumber(1).text(),
              QStringLiteral("快讯涨a") + QChar(0x2028) + QStringLiteral("b"));
    const QTextCharFormat plain = FormatAt(document, 1, 0);
    EXPECT_EQ(plain.foreground().color(), QColor(Qt::yellow));
    EXPECT_FALSE(plain.font().bold());
    // Offset 2 of block 1 is the character after 快讯, which is the bold run.
    const QTextCharFormat strong = FormatAt(document, 1, 2);
    EXPECT_TRUE(strong.font().bold());
    EXPECT_EQ(strong.foreground().color(), QColor(0xFF, 0, 0));
    // 32 half points become a 16-point font.
    EXPECT_EQ(strong.font().pointSizeF(), 16.0);
    EXPECT_EQ(strong.font().family(), QStringLiteral("Arial"));
}

// Load reads an RTF file, and a plain GBK text file whose CRLF becomes a single line break. It
// returns false for a file that is not there.
TEST(RichText, LoadsRtfAndPlainFilesAndReportsAMissingOne) {
    test::TempDir dir;
    dir.Write("news.rtf", "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\par x}");
    dir.Write("info.txt", "\xb9\xab\xcb\xbe\r\n\xd7\xca\xc1\xcf");
    QTextDocument document;
    ASSERT_TRUE(TRichText::Load(document, dir.File("news.rtf"), Qt::white, QFont()));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("中\nx"));
    ASSERT_TRUE(TRichText::Load(document, dir.File("info.txt"), Qt::white, QFont()));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("公司\n资料"));
    EXPECT_FALSE(TRichText::Load(document, dir.File("none.txt"), Qt::white, QFont()));
}

} // namespace
} // namespace sorvik
