#pragma once
// Turns the runs of the rich-text reader into a QTextDocument: the news file and company information
// texts and the analysts' reports, RTF or plain GBK text, shown in a read-only text edit.
#include "market/RtfReader.h"

#include <QColor>
#include <QFont>

#include <string>
#include <vector>

class QTextDocument;

namespace sorvik {

class TRichText {
public:
    // Replaces the document's content. Runs without a colour take textColor, without a font baseFont.
    static void Fill(QTextDocument& document, const std::vector<TRtfRun>& runs, const QColor& textColor,
                     const QFont& baseFont);
    // Reads the file (RTF or plain text) into the document; false when it cannot be read.
    static bool Load(QTextDocument& document, const std::string& path, const QColor& textColor,
                     const QFont& baseFont);
};

} // namespace sorvik
