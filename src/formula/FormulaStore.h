#pragma once
// The user's formulas: one UTF-8 file below data/sys ("formulas.xml"), read whole and written whole
// atomically (a crash leaves the old or the new file, never a mixture). The first start without the file
// seeds it with the shipped example formulas (data/sys/formula-examples.xml).
#include <string>
#include <vector>

namespace sorvik {

struct TFormulaRecord {
    std::string Name;  // the indicator name: A-Z, 0-9 and _, starting with a letter, at most 16 characters
    std::string Title; // the full name shown beside it (UTF-8, may be empty)
    std::string Text;  // the formula text
};

class TFormulaStore {
public:
    // sysDir ends with '/'.
    explicit TFormulaStore(std::string sysDir);

    // Reads the file (seeding it from the examples when missing). False with a Chinese message in error
    // when the file cannot be read or is damaged; the store is then empty and a damaged file is kept
    // aside as formulas.xml.bad (.bad2, ... when that name is taken) so nothing the user wrote is lost.
    // A file is damaged when it is not XML, has no Formulas root, or holds an ill-formed or repeated name.
    // When the seeded file cannot be written, Load is false with the message but holds the examples.
    bool Load(std::string& error);
    // Writes every record; false with a Chinese message in error when the file could not be written.
    bool Save(std::string& error) const;

    const std::vector<TFormulaRecord>& Records() const { return records_; }
    const TFormulaRecord* Find(const std::string& name) const;
    // Adds record or replaces the one of the same name.
    void Put(const TFormulaRecord& record);
    // Renames: replaces the record called oldName by record (its position kept); another record already
    // called record.Name is removed. Without a record called oldName, the same as Put.
    void Replace(const std::string& oldName, const TFormulaRecord& record);
    bool Remove(const std::string& name);

    // Whether name is a well-formed formula name (the characters above); clashes are the caller's test.
    static bool ValidName(const std::string& name);

    std::string File() const { return dir_ + "formulas.xml"; }

private:
    std::string dir_;
    std::vector<TFormulaRecord> records_;
};

} // namespace sorvik
