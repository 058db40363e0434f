/*
 * Looks up a code's name in the index table or the code table, depending on TDataCenter::IsIndex.
 */
#include "tables/SecurityName.h"

#include "datacenter/DataCenter.h"
#include "platform/GbkText.h"

namespace sorvik {

QString SecurityName(const TDataCenter& center, int32_t code) {
    if (TDataCenter::IsIndex(code)) {
        const TIndexEntry entry = center.IndexTable().EntryOf(code);
        // A looked-up entry with a different code means no match, and an empty name is returned.
        if (entry.Code != code) return {};
        // The name is a fixed-width GBK field, so it is read with its size and converted to UTF-8.
        return QString::fromStdString(GbkToUtf8(FieldText(entry.Name, sizeof entry.Name)));
    }
    const TCodeEntry entry = center.CodeTable().EntryOf(code);
    if (entry.Code != code) return {};
    return QString::fromStdString(GbkToUtf8(FieldText(entry.Name, sizeof entry.Name)));
}

} // namespace sorvik
