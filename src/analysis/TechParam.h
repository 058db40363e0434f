#pragma once
// The parameter store of the analysis layer: average groups, volume averages and every indicator's
// values, line labels, full name and value axis. Two sets: the shipped defaults (techparam.xml, never
// written) and the user's values (userparam.xml, seeded from the defaults on first use).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvik {

class ITechExtension;

struct TTechParamValueItem {
    std::string Title;
    int32_t Value = 0;
};

struct TTechParamShowLabel {
    std::string Text;
    std::string Attr; // carried through unchanged
};

struct TTechParamData {
    std::string Name;
    std::string FullName;
    std::vector<TTechParamValueItem> ParamSet;
    std::vector<TTechParamShowLabel> LabelSet;
    std::string CoorAttr;
};

using TTechParamSet = std::vector<TTechParamData>;

class TTechParam {
public:
    // Records before this position hold average settings; indicators start here.
    static constexpr std::size_t kFirstIndicator = 6;

    // Loads both sets from sysDir (a folder ending in '/'); a missing or unreadable file is fatal.
    explicit TTechParam(std::string sysDir);
    // The same below the data root: data/sys/.
    TTechParam();
    // A store in memory only, both sets the given one, no files behind it (SaveUser fails): for readers
    // that print series without averages or indicators.
    explicit TTechParam(TTechParamSet set);

    TTechParamData GetParam(const std::string& name) const;
    TTechParamData GetSystemParam(const std::string& name) const;
    // The user record itself, for readers that only look (the indicator engine); nullptr when absent.
    const TTechParamData* FindParam(const std::string& name) const;
    void SetParam(const std::string& name, const TTechParamData& record);
    static int IndexOf(const std::string& name, const TTechParamSet& set);

    std::vector<std::string> Names() const;
    std::vector<std::string> IndicatorNames() const;
    std::string NextName(const std::string& name) const;
    std::string PrevName(const std::string& name) const;

    // Records of indicators the shipped set does not have (the user's formulas), kept after the others in
    // the user set: PutExtra adds or replaces one with the values its indicator gives by default (what
    // GetSystemParam answers for it; false for a name of the shipped set), RemoveExtra drops it. They are
    // saved with the user set; on the next start they wait aside (FindStored) until their indicator
    // registers again, so a record whose formula is gone never reaches a list.
    bool PutExtra(const TTechParamData& record, const TTechParamData& defaults);
    bool RemoveExtra(const std::string& name);
    const TTechParamData* FindStored(const std::string& name) const;
    // The indicators beyond the built-in ones, asked by the engine and the chart; not owned.
    void SetExtension(ITechExtension* extension) { extension_ = extension; }
    ITechExtension* Extension() const { return extension_; }

    // Writes the user set to userparam.xml (UTF-16, indented, atomically); false when it could not.
    bool SaveUser() const;
    TTechParamSet BackupUser() const { return UserSet_; }
    void RestoreUser(const TTechParamSet& set) { UserSet_ = set; }

    const TTechParamSet& SystemSet() const { return SystemSet_; }
    const TTechParamSet& UserSet() const { return UserSet_; }

    std::string SystemFile() const { return dir_ + "techparam.xml"; }
    std::string UserFile() const { return dir_ + "userparam.xml"; }

private:
    void Load();

    std::string dir_;
    TTechParamSet SystemSet_;
    TTechParamSet UserSet_;
    TTechParamSet stored_;
    TTechParamSet extraDefaults_;
    ITechExtension* extension_ = nullptr;
};

class TTechParamFactory {
public:
    // The process-wide store, created below the data root on the first call.
    static TTechParam& GetTechParam();
};

// Parses one parameter document; false for anything but a complete set.
bool ReadTechParamSet(const std::vector<uint8_t>& bytes, TTechParamSet& set);
// The document SaveUser writes: UTF-16 little-endian with a byte-order mark, indented.
std::vector<uint8_t> WriteTechParamSet(const TTechParamSet& set);

} // namespace sorvik
