/*
 * Tests `TTechParam`, which reads shipped indicator records from techparam.xml and the user's copy
 * from userparam.xml in a given directory. On first start the user file is copied byte for byte
 * from the shipped one. The tests cover reading records and numeric value texts, saving the user
 * set as indented UTF-16 and reading it back, replacing, backing up and restoring records, and
 * stepping through indicator names. They also check that a missing or unreadable shipped file
 * reports a fatal error through a replaceable handler, caught here by `FatalCatcher`. A damaged
 * user file is set aside, noted in `TDamagedFiles` and rebuilt. A last test checks the shipped
 * file's contents.
 */
#include "analysis/TechParam.h"

#include "comm/FatalError.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace sorvik {
namespace {

// Uses the source directory from the environment when set, otherwise the current directory.
std::string ShippedFile() {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    return std::string(source ? source : ".") + "/data/sys/techparam.xml";
}

// Reads at most 1 << 22 bytes (4 MiB). A failed read is recorded as a test failure without
// stopping the test.
std::string ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadFileBytes(path, 1 << 22, bytes), TReadResult::Ok) << path;
    return {bytes.begin(), bytes.end()};
}

// Collects fatal messages instead of ending the test program.
class FatalCatcher {
public:
    // Installs a handler that only collects messages and keeps the earlier handler, which the
    // destructor puts back, so interception lasts exactly as long as the catcher.
    FatalCatcher() {
        previous_ = TFatalError::SetHandler([this](const std::string& m) { messages.push_back(m); });
    }
    ~FatalCatcher() { TFatalError::SetHandler(previous_); }
    std::vector<std::string> messages;

private:
    TFatalError::Handler previous_;
};

// A small parameter file: six average records and three indicators.
const char* kSmallSet = R"(<?xml version="1.0" encoding="UTF-8"?>
<ParamConfig>
  <MA1 FullName="均线一"><ParamSet><Param Title="周期1">5</Param></ParamSet><LabelSet><Label Attr="g">常用</Label></LabelSet><CoorAttr>W</CoorAttr></MA1>
  <MA2 FullName=""><ParamSet/><LabelSet/><CoorAttr/></MA2>
  <MA3 FullName=""><ParamSet/><LabelSet/><CoorAttr/></MA3>
  <MA4 FullName=""><ParamSet/><LabelSet/><CoorAttr/></MA4>
  <MA5 FullName=""><ParamSet/><LabelSet/><CoorAttr/></MA5>
  <VMA FullName=""><ParamSet/><LabelSet/><CoorAttr/></VMA>
  <MACD FullName="平滑异同移动平均线">
    <ParamSet><Param Title="短期">12</Param><Item Title="长期"> 26 </Item><Param Title="信号">abc</Param></ParamSet>
    <LabelSet><Label Attr="line">DIF</Label><Label Attr="">DEA</Label><Label Attr="bar"/></LabelSet>
    <CoorAttr>f</CoorAttr>
  </MACD>
  <KDJ FullName="随机指标"><ParamSet><Param Title="周期">9</Param></ParamSet><LabelSet/><CoorAttr>p</CoorAttr></KDJ>
  <ASI FullName="振动升降指标"><ParamSet/><LabelSet><Label Attr="line">ASI</Label></LabelSet><CoorAttr>d</CoorAttr></ASI>
</ParamConfig>
)";

// `Names` lists every record in file order, while `IndicatorNames` leaves out the leading average
// records MA1–MA5 and VMA.
TEST(TechParam, ReadsRecordsByElementAndAttributeNames) {
    test::TempDir dir;
    dir.Write("techparam.xml", kSmallSet);
    TTechParam store(dir.Path().string());

    ASSERT_EQ(store.Names(),
              (std::vector<std::string>{"MA1", "MA2", "MA3", "MA4", "MA5", "VMA", "MACD", "KDJ", "ASI"}));
    TTechParamData macd = store.GetParam("MACD");
    EXPECT_EQ(macd.Name, "MACD");
    EXPECT_EQ(macd.FullName, "平滑异同移动平均线");
    ASSERT_EQ(macd.ParamSet.size(), 3u); // the element name of a parameter is not checked
    EXPECT_EQ(macd.ParamSet[0].Title, "短期");
    EXPECT_EQ(macd.ParamSet[0].Value, 12);
    EXPECT_EQ(macd.ParamSet[1].Value, 26);
    EXPECT_EQ(macd.ParamSet[2].Title, "信号");
    EXPECT_EQ(macd.ParamSet[2].Value, 0); // "abc"
    ASSERT_EQ(macd.LabelSet.size(), 3u);
    EXPECT_EQ(macd.LabelSet[0].Text, "DIF");
    EXPECT_EQ(macd.LabelSet[0].Attr, "line");
    // A label element with no text reads as an empty string but keeps its Attr.
    EXPECT_EQ(macd.LabelSet[2].Text, "");
    EXPECT_EQ(macd.LabelSet[2].Attr, "bar");
    EXPECT_EQ(macd.CoorAttr, "f");
    EXPECT_EQ(store.GetParam("MA1").CoorAttr, "W");
    EXPECT_EQ(store.IndicatorNames(), (std::vector<std::string>{"MACD", "KDJ", "ASI"}));
}

// Value texts may have surrounding whitespace and one leading sign. Trailing characters, decimals
// and values beyond the int32 range all read as 0.
TEST(TechParam, ValueTexts) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"26", 26},        {" 7\n", 7},  {"-3", -3}, {"+4", 4},
                 {"abc", 0},        {"12abc", 0}, {"", 0},    {"2147483647", 2147483647},
                 {"2147483648", 0}, {"1.5", 0}};
    for (const Case& c : cases) {
        // Each text is wrapped in a minimal record with all four required parts, so only the value
        // differs between cases.
        std::string doc = std::string("<ParamConfig><X FullName=''><ParamSet><Param Title='t'>") + c.text +
                          "</Param></ParamSet><LabelSet/><CoorAttr/></X></ParamConfig>";
        TTechParamSet set;
        // A bad number is not a read failure: the set still loads and the value becomes 0.
        ASSERT_TRUE(ReadTechParamSet({doc.begin(), doc.end()}, set)) << c.text;
        EXPECT_EQ(set[0].ParamSet[0].Value, c.value) << '"' << c.text << '"';
    }
}

TEST(TechParam, FirstStartCopiesTheSystemFileByteForByte) {
    test::TempDir dir;
    dir.Write("techparam.xml", kSmallSet);
    TTechParam store(dir.Path().string());
    // The copy is byte for byte, not a re-serialisation, so the user file keeps the shipped
    // encoding and layout.
    EXPECT_EQ(ReadAll(dir.File("userparam.xml")), kSmallSet);
    EXPECT_EQ(store.UserSet().size(), store.SystemSet().size());
}

// An existing user file is read as it is and not merged with the shipped one, so KDJ is missing
// from the user set but still present in the system set.
TEST(TechParam, UserSetIsReadFromItsOwnFile) {
    test::TempDir dir;
    dir.Write("techparam.xml", kSmallSet);
    dir.Write("userparam.xml", "<ParamConfig><MACD FullName='用户'><ParamSet><Param Title='短期'>5</Param>"
                               "</ParamSet><LabelSet/><CoorAttr/></MACD></ParamConfig>");
    TTechParam store(dir.Path().string());
    EXPECT_EQ(store.GetParam("MACD").ParamSet.at(0).Value, 5);
    EXPECT_EQ(store.GetSystemParam("MACD").ParamSet.at(0).Value, 12);
    // A record absent from the user set comes back with an empty name rather than failing.
    EXPECT_TRUE(store.GetParam("KDJ").Name.empty());
    EXPECT_EQ(store.GetSystemParam("KDJ").Name, "KDJ");
}

TEST(TechParam, SaveUserWritesIndentedUtf16ThatReadsBack) {
    test::TempDir dir;
    dir.Write("techparam.xml", kSmallSet);
    TTechParam store(dir.Path().string());
    TTechParamData macd = store.GetParam("MACD");
    macd.ParamSet[0].Value = 8;
    // The label's Attr holds XML special characters to check that saving escapes them and reading
    // restores them.
    macd.LabelSet.push_back({"新线", "a&b<c>\""});
    macd.CoorAttr = "";
    store.SetParam("MACD", macd);
    ASSERT_TRUE(store.SaveUser());

    const std::string bytes = ReadAll(store.UserFile());
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF); // UTF-16 little-endian byte-order mark
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xFE);
    // Skips the two-byte mark and reads the rest as 16-bit code units.
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    // `rfind` with position 0 matches only at the start, so this checks the declaration comes
    // first.
    EXPECT_EQ(text.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", 0), 0u);
    // Each nesting level is indented by two more spaces, each on its own line.
    EXPECT_NE(
        text.find(u"\n  <MA1 FullName=\"均线一\">\n    <ParamSet>\n      <Param Title=\"周期1\">5</Param>"),
        std::u16string::npos);
    EXPECT_NE(text.find(u"<Param Title=\"短期\">8</Param>"), std::u16string::npos);
    // The value read as 0 from "abc" is written back as 0, because only the parsed number is kept.
    EXPECT_NE(text.find(u"<Param Title=\"信号\">0</Param>"), std::u16string::npos);
    // No .tmp file is left next to the user file after a successful save.
    EXPECT_FALSE(std::filesystem::exists(store.UserFile() + ".tmp"));

    TTechParam again(dir.Path().string());
    EXPECT_EQ(again.GetParam("MACD").ParamSet[0].Value, 8);
    ASSERT_EQ(again.GetParam("MACD").LabelSet.size(), 4u);
    EXPECT_EQ(again.GetParam("MACD").LabelSet[3].Attr, "a&b<c>\"");
    EXPECT_EQ(again.GetParam("MACD").LabelSet[3].Text, "新线");
    EXPECT_EQ(again.GetParam("MACD").CoorAttr, "");
    // An empty label text survives the round trip as an empty label, not a missing one.
    EXPECT_EQ(again.GetParam("MACD").LabelSet[2].Text, ""); // an empty label survives the round trip
    EXPECT_EQ(again.GetParam("MA1").LabelSet[0].Text, "常用");
    EXPECT_EQ(again.Names(), store.Names());
    // The system file is never written.
    EXPECT_EQ(ReadAll(dir.File("techparam.xml")), kSmallSet);
}

// `SetParam` copies only the parameters, labels and axis; Name and FullName stay those of the
// target record.
TEST(TechParam, SetParamReplacesValuesLabelsAndAxisOnly) {
    test::TempDir dir;
    dir.Write("techparam.xml", kSmallSet);
    TTechParam store(dir.Path().string());
    TTechParamData other;
    other.Name = "ZZZ";
    other.FullName = "别的";
    other.ParamSet = {{"x", 3}};
    other.CoorAttr = "d";
    store.SetParam("KDJ", other);
    TTechParamData kdj = store.GetParam("KDJ");
    EXPECT_EQ(kdj.Name, "KDJ");
    EXPECT_EQ(kdj.FullName, "随机指标");
    ASSERT_EQ(kdj.ParamSet.size(), 1u);
    EXPECT_EQ(kdj.ParamSet[0].Title, "x");
    EXPECT_EQ(kdj.CoorAttr, "d");
    // Changing the user record leaves the shipped defaults untouched.
    EXPECT_EQ(store.GetSystemParam("KDJ").ParamSet[0].Value, 9);

    // `BackupUser` returns a copy of the user set, which the later `RestoreUser` puts back.
    const TTechParamSet before = store.BackupUser();
    store.SetParam("ZZZ", other); // unknown: nothing
    store.SetParam("kdj", other); // names are case-sensitive
    // Unknown names, including a name differing only in case, neither add a record nor change one.
    EXPECT_EQ(store.BackupUser().size(), before.size());
    EXPECT_EQ(TTechParam::IndexOf("ZZZ", store.UserSet()), -1);
    // KDJ is the eighth record in the small set (MA1–MA5, VMA, MACD, KDJ), hence index 7.
    EXPECT_EQ(TTechParam::IndexOf("KDJ", store.UserSet()), 7);

    TTechParamData changed = kdj;
    changed.ParamSet[0].Value = 30;
    store.SetParam("KDJ", changed);
    // Restoring undoes the change to 30. The value 3 set before the backup remains.
    store.RestoreUser(before);
    EXPECT_EQ(store.GetParam("KDJ").ParamSet[0].Value, 3);
}

// Within MACD..ASI the names wrap around both ways. From an average record, next goes to the
// following record in file order and previous to the last indicator. An unknown name steps forward
// to the first record and back to ASI.
TEST(TechParam, StepsThroughTheIndicatorPart) {
    test::TempDir dir;
    dir.Write("techparam.xml", kSmallSet);
    TTechParam store(dir.Path().string());
    struct Case {
        const char* name;
        const char* next;
        const char* prev;
    } cases[] = {
        {"MACD", "KDJ", "ASI"}, {"KDJ", "ASI", "MACD"}, {"ASI", "MACD", "KDJ"},
        {"MA1", "MA2", "ASI"},  {"VMA", "MACD", "ASI"}, {"NOPE", "MA1", "ASI"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.NextName(c.name), c.next) << c.name;
        EXPECT_EQ(store.PrevName(c.name), c.prev) << c.name;
    }
}

TEST(TechParam, MissingOrUnreadableFilesAreFatal) {
    // `MessageOf` gives the text exactly as the handler receives it, so the comparison below is
    // exact.
    const std::string missing = TFatalError::MessageOf("技术参数配置文件未找到，请重新安装软件。");
    const std::string unreadable = TFatalError::MessageOf("读技术参数配置文件错误，请安装MSXML。");
    const std::string good =
        "<ParamConfig><A FullName=''><ParamSet/><LabelSet/><CoorAttr/></A></ParamConfig>";
    struct Case {
        const char* why;
        const char* system; // nullptr: no file
        const char* user;   // nullptr: no file
        const std::string& message;
    } cases[] = {
        {"no system file", nullptr, nullptr, missing},
        {"malformed system file", "<ParamConfig><A FullName=''>", nullptr, unreadable},
        {"no ParamConfig", "<Other/>", nullptr, unreadable},
        {"record without FullName", "<ParamConfig><A><ParamSet/><LabelSet/><CoorAttr/></A></ParamConfig>",
         nullptr, unreadable},
        {"record without ParamSet", "<ParamConfig><A FullName=''><LabelSet/><CoorAttr/></A></ParamConfig>",
         nullptr, unreadable},
        {"record without LabelSet", "<ParamConfig><A FullName=''><ParamSet/><CoorAttr/></A></ParamConfig>",
         nullptr, unreadable},
        {"record without CoorAttr", "<ParamConfig><A FullName=''><ParamSet/><LabelSet/></A></ParamConfig>",
         nullptr, unreadable},
        {"parameter without Title",
         "<ParamConfig><A FullName=''><ParamSet><P>3</P></ParamSet><LabelSet/><CoorAttr/></A></ParamConfig>",
         nullptr, unreadable},
        {"label without Attr",
         "<ParamConfig><A FullName=''><ParamSet/><LabelSet><L>x</L></LabelSet><CoorAttr/></A></ParamConfig>",
         nullptr, unreadable},
    };
    // Each case gets its own directory, so no file from an earlier case is seen.
    for (const Case& c : cases) {
        test::TempDir dir;
        if (c.system) dir.Write("techparam.xml", c.system);
        if (c.user) dir.Write("userparam.xml", c.user);
        // The catcher must exist before the store, since the constructor is where the fatal error
        // is raised.
        FatalCatcher fatal;
        TTechParam store(dir.Path().string());
        // Exactly one message per case, and both sets stay empty after the error.
        EXPECT_EQ(fatal.messages, std::vector<std::string>{c.message}) << c.why;
        EXPECT_TRUE(store.UserSet().empty()) << c.why;
        EXPECT_TRUE(store.SystemSet().empty()) << c.why;
        if (c.user) {
            EXPECT_EQ(ReadAll(dir.File("userparam.xml")), c.user) << "a damaged user file stays as it is";
        }
    }
}

// userparam.xml is the user's copy: a damaged one is kept under another name and made afresh from the
// shipped techparam.xml, so the client starts; only the shipped file stays fatal.
TEST(TechParam, ADamagedUserFileIsSetAsideAndRebuiltFromTheShippedOne) {
    const std::string good =
        "<ParamConfig><A FullName='x'><ParamSet/><LabelSet/><CoorAttr/></A></ParamConfig>";
    // The damaged user files are an unclosed root, a wrong root element and an empty file.
    for (const char* damaged : {"<ParamConfig>", "<Other/>", ""}) {
        test::TempDir dir;
        dir.Write("techparam.xml", good);
        dir.Write("userparam.xml", damaged);
        // Clears earlier notes so the count below covers only this construction.
        TDamagedFiles::Take();
        FatalCatcher fatal;
        TTechParam store(dir.Path().string());
        EXPECT_TRUE(fatal.messages.empty()) << damaged;
        EXPECT_EQ(store.UserSet().size(), 1u) << damaged;
        // The rebuilt user file equals the shipped one byte for byte.
        EXPECT_EQ(ReadAll(dir.File("userparam.xml")), good) << damaged;
        const auto noted = TDamagedFiles::Take();
        ASSERT_EQ(noted.size(), 1u) << damaged;
        // The second member of a note is the path where the damaged copy was kept.
        EXPECT_EQ(ReadAll(noted[0].second), damaged) << "the user's copy is kept";
    }
}

TEST(TechParam, ShippedFileIsComplete) {
    test::TempDir dir;
    std::filesystem::copy_file(ShippedFile(), dir.File("techparam.xml"));
    FatalCatcher fatal;
    TTechParam store(dir.Path().string());
    ASSERT_TRUE(fatal.messages.empty());
    const TTechParamSet& set = store.SystemSet();
    // 36 records: five average groups, VMA and the 30 indicators listed below.
    ASSERT_EQ(set.size(), 36u);
    const char* groups[] = {"MA1", "MA2", "MA3", "MA4", "MA5"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(set[i].Name, groups[i]);
        EXPECT_GE(set[i].ParamSet.size(), 7u) << groups[i];
        ASSERT_GE(set[i].LabelSet.size(), 1u) << groups[i];
        EXPECT_FALSE(set[i].LabelSet[0].Text.empty()) << groups[i];
        ASSERT_FALSE(set[i].CoorAttr.empty()) << groups[i];
        // The first axis character of an average group is one of D, W or M.
        EXPECT_NE(std::string("DWM").find(set[i].CoorAttr[0]), std::string::npos) << groups[i];
        EXPECT_GE(set[i].ParamSet[0].Value, 1) << groups[i];
    }
    EXPECT_EQ(set[5].Name, "VMA");
    EXPECT_GE(set[5].ParamSet.size(), 3u);

    // Every indicator: how many values it reads and how many lines it draws with a label.
    struct Indicator {
        const char* name;
        std::size_t params, labels;
    } indicators[] = {
        {"EXPMA", 2, 2}, {"MACD", 3, 3},  {"MTM", 2, 1},     {"KDJ", 1, 3},    {"RSI", 2, 2},
        {"ROC", 2, 2},   {"OBV", 0, 1},   {"CCI", 1, 1},     {"PSY", 1, 1},    {"WR", 1, 1},
        {"BRAR", 1, 2},  {"BIAS", 3, 3},  {"CR", 5, 5},      {"B3612", 0, 2},  {"OSC", 2, 2},
        {"DMI", 1, 4},   {"EMV", 2, 2},   {"TAPI", 1, 2},    {"DMA", 2, 2},    {"ASI", 0, 1},
        {"TRIX", 2, 2},  {"WVAD", 1, 1},  {"VR", 2, 2},      {"TWR", 1, 4},    {"SAR", 1, 1},
        {"BOLL", 1, 3},  {"TREND", 3, 3}, {"CHAIKIN", 2, 1}, {"SLOWKD", 4, 2}, {"MASS", 2, 1},
    };
    // The only axis codes an indicator record may carry.
    const std::vector<std::string> axes{"f", "d", "p", "p100", "-p"};
    std::vector<std::string> names = store.IndicatorNames();
    EXPECT_EQ(names.size(), 30u);
    for (const Indicator& ind : indicators) {
        EXPECT_EQ(std::count(names.begin(), names.end(), ind.name), 1) << ind.name;
        TTechParamData record = store.GetSystemParam(ind.name);
        EXPECT_EQ(record.ParamSet.size(), ind.params) << ind.name;
        EXPECT_EQ(record.LabelSet.size(), ind.labels) << ind.name;
        EXPECT_FALSE(record.FullName.empty()) << ind.name;
        EXPECT_NE(std::find(axes.begin(), axes.end(), record.CoorAttr), axes.end()) << ind.name;
        for (const TTechParamValueItem& item : record.ParamSet) {
            EXPECT_FALSE(item.Title.empty()) << ind.name;
            EXPECT_GE(item.Value, 3) << ind.name << " " << item.Title; // the dialog offers nothing smaller
        }
    }
    const struct {
        const char* name;
        std::vector<int32_t> values;
    } known[] = {{"MACD", {12, 26, 9}}, {"KDJ", {9}}, {"RSI", {6, 12}}, {"BOLL", {20}}, {"WR", {10}}};
    for (const auto& k : known) {
        std::vector<int32_t> values;
        for (const TTechParamValueItem& item : store.GetSystemParam(k.name).ParamSet)
            values.push_back(item.Value);
        EXPECT_EQ(values, k.values) << k.name;
    }
    EXPECT_EQ(store.GetSystemParam("WR").CoorAttr, "-p");
}

} // namespace
} // namespace sorvik
