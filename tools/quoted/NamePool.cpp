/*
 * Builds GBK security names from fixed word lists: two-character prefix words, and suffix words
 * grouped by industry, all converted from UTF-8 once when the pool is constructed. Each generator
 * draws candidates with the caller's Rng and returns the first one Take accepts; ShanghaiBond is
 * the exception and returns its name whatever Take answers. When random draws run out,
 * FromPrefixes tries every prefix in turn, starting from a random one. Anchors is a fixed list
 * built apart from the pool, and a generator returns an empty string when every candidate it tries
 * is refused.
 */
#include "NamePool.h"

#include "Rng.h"
#include "platform/GbkText.h"

#include <sstream>

namespace sorvik::quoted {
namespace {

// Two-character words: places and common company words. Characters outside the common
// GBK range are limited to those the pinyin table knows (圳, 泸, 鑫, 甬, 茉, 浏).
const char* const kPrefixes =
    "深圳 西藏 重庆 泸州 浏阳 鑫茂 甬兴 茉莉 宁波 上海 北京 天津 广州 武汉 南京 杭州 成都 西安 长春 沈阳 "
    "大连 青岛 厦门 福州 济南 郑州 长沙 南昌 合肥 昆明 贵州 海南 兰州 太原 华夏 中华 东方 南方 华联 新华 "
    "长江 黄河 泰山 华北 华东 华南 东北 西南 中原 江南 金山 银河 宏达 永安 安徽 江苏 浙江 福建 湖南 湖北 "
    "河南 山东 广东 广西 四川 云南 陕西 甘肃 青海 宁夏 新疆 吉林 辽宁 内蒙 山西 江西 中山 珠海 汕头 佛山 "
    "惠州 温州 苏州 无锡 常州 扬州 徐州 烟台 威海 潍坊 淄博 洛阳 开封 岳阳 常德 株洲 湘潭 衡阳 南宁 柳州 "
    "桂林 海口 三亚 拉萨 西宁 银川 包头 大同 唐山 保定 秦皇 邯郸 百花 金叶 天龙 飞龙 金龙 华光 宏图 振华 "
    "兴业 光明 红星 前进 东风 民生 国泰 安泰 华泰 天马 万科 中兴 长城 华侨 康达 凯迪 锦江 丰华 国际 世纪 "
    "高新 先锋 鸿达 富通 正泰 华建 东华 恒生 华意 华远 天成 同达 信达 海通";

// One space-separated list per industry, in the same order as kIndustryNames; AShare draws its
// first candidates from the stock's own entry.
const char* const kSuffixes[kIndustryCount] = {"农业 种业 渔业 林业 牧业 糖业",
                                               "煤业 矿业 能源 油气",
                                               "食品 啤酒 酒业 乳业 饮料",
                                               "纺织 服装 棉纺 丝绸 服饰",
                                               "家具 木业",
                                               "纸业 印务 包装",
                                               "石化 化工 塑胶 化纤 橡胶",
                                               "电子 电器 光电 微电",
                                               "钢铁 铝业 铜业 建材 水泥 玻璃",
                                               "机械 重工 机床 汽车 动力 电机",
                                               "药业 医药 制药 生物",
                                               "实业 工业 制造",
                                               "电力 热电 水务 燃气",
                                               "建设 路桥 建工",
                                               "港务 机场 航运 高速 物流 交运",
                                               "科技 软件 信息 通信 网络 数码",
                                               "百货 商业 商场 贸易 超市",
                                               "银行 证券 信托 保险",
                                               "地产 置业 房产",
                                               "旅游 酒店 服务",
                                               "传媒 文化 出版",
                                               "控股 股份 集团 发展 投资"};

const char* const kIndustryNames[kIndustryCount] = {
    "农林牧渔",   "采掘业",   "食品饮料", "纺织服装",   "木材家具", "造纸印刷", "石化塑胶", "电子",
    "金属非金属", "机械设备", "医药生物", "其他制造业", "水电煤气", "建筑业",   "交通运输", "信息技术",
    "批发零售",   "金融保险", "房地产业", "社会服务",   "传播文化", "综合企业"};

// Splits on whitespace and converts each word to its own GBK string; empty or all-space input
// yields an empty vector.
std::vector<std::string> SplitGbk(const char* utf8) {
    std::vector<std::string> out;
    std::istringstream in(utf8);
    std::string word;
    while (in >> word) out.push_back(Utf8ToGbk(word));
    return out;
}

} // namespace

// An industry outside 0..kIndustryCount-1 gives an empty name instead of reading past the table.
const char* IndustryName(int industry) {
    return industry >= 0 && industry < kIndustryCount ? kIndustryNames[industry] : "";
}

NamePool::NamePool() : prefixes_(SplitGbk(kPrefixes)) {
    for (const char* s : kSuffixes) suffixes_.push_back(SplitGbk(s));
    used_.reserve(16384);
}

// Built on the first call and reused afterwards; C++ guarantees a function-local static is
// initialised only once, even when several threads call at the same time. None of these names go
// through Take.
const std::vector<NamePool::Anchor>& NamePool::Anchors() {
    static const std::vector<Anchor> anchors = [] {
        const struct {
            const char* utf8;
            int industry;
            bool shanghai;
        } list[] = {{"浦发银行", 17, true},  {"西藏药业", 10, true},  {"重庆路桥", 13, true},
                    {"泸州老窖", 2, false},  {"深圳机场", 14, false}, {"ST 东 电", 12, false},
                    {"鑫茂科技", 15, false}, {"浏阳花炮", 11, true},  {"宁波甬港", 14, true},
                    {"茉莉食品", 2, false}};
        std::vector<Anchor> out;
        for (const auto& a : list) out.push_back({Utf8ToGbk(a.utf8), a.industry, a.shanghai});
        return out;
    }();
    return anchors;
}

// Visits each of the n prefixes once, starting at a random index and wrapping around. For example,
// with n = 150 and start = 148 the order is 148, 149, 0, 1 and so on. It returns empty only when
// Take refuses every pairing with this suffix.
std::string NamePool::FromPrefixes(const std::string& suffix, bool suffixFirst, Rng& rng) {
    const std::size_t n = prefixes_.size();
    const std::size_t start = rng.Next() % n;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& p = prefixes_[(start + i) % n];
        std::string name = suffixFirst ? suffix + p : p + suffix;
        if (Take(name)) return name;
    }
    return {};
}

// Tries up to 24 random pairs of a prefix and one of the industry's own suffixes. Then it searches
// exhaustively, suffix by suffix, through the own industry first and the following ones
// cyclically, so industry 20 goes 20, 21, 0, 1 and on.
std::string NamePool::AShare(int industry, Rng& rng) {
    const auto& own = suffixes_[industry];
    for (int attempt = 0; attempt < 24; ++attempt) {
        std::string name = prefixes_[rng.Next() % prefixes_.size()] + own[rng.Next() % own.size()];
        if (Take(name)) return name;
    }
    for (int k = 0; k < kIndustryCount; ++k) {
        for (const std::string& suffix : suffixes_[(industry + k) % kIndustryCount]) {
            std::string name = FromPrefixes(suffix, false, rng);
            if (!name.empty()) return name;
        }
    }
    return {};
}

std::string NamePool::SpecialTreatment(Rng& rng) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string& p = prefixes_[rng.Next() % prefixes_.size()];
        const auto& s = suffixes_[rng.Next() % kIndustryCount];
        // substr(0, 2) keeps the first two bytes of the suffix, which is one GBK character, so the
        // name is "ST", a prefix word and one suffix character.
        std::string name = "ST" + p + s[rng.Next() % s.size()].substr(0, 2);
        if (Take(name)) return name;
    }
    // After 64 refusals it falls back to an ordinary name in the last industry, which carries no
    // ST mark.
    return AShare(kIndustryCount - 1, rng);
}

std::string NamePool::BShare(Rng& rng) {
    // "Ｂ股" after a place word, or "Ｂ" with one more character when those run out.
    static const std::vector<std::string> kinds = SplitGbk("Ｂ股 Ｂ发 Ｂ业 Ｂ份 Ｂ电 Ｂ化 Ｂ机");
    for (const std::string& kind : kinds) {
        std::string name = FromPrefixes(kind, false, rng);
        if (!name.empty()) return name;
    }
    return {};
}

// First tries 基金 placed before a prefix word, then each listed word placed after one.
std::string NamePool::Fund(Rng& rng) {
    static const std::string fund = Utf8ToGbk("基金");
    std::string name = FromPrefixes(fund, true, rng);
    if (!name.empty()) return name;
    static const std::vector<std::string> kinds = SplitGbk("基金 成长 价值 精选");
    for (const std::string& kind : kinds) {
        name = FromPrefixes(kind, false, rng);
        if (!name.empty()) return name;
    }
    return {};
}

// display.substr(2) drops the first two characters of the six-digit code and appends the remaining
// four. Take's answer is ignored, so this name is returned even when it was refused.
std::string NamePool::ShanghaiBond(const std::string& display) {
    static const std::string bond = Utf8ToGbk("国债");
    std::string name = bond + display.substr(2);
    Take(name);
    return name;
}

std::string NamePool::ShenzhenBond(Rng& rng) {
    static const std::vector<std::string> kinds = SplitGbk("转债 企债 债券");
    for (const std::string& kind : kinds) {
        std::string name = FromPrefixes(kind, false, rng);
        if (!name.empty()) return name;
    }
    return {};
}

} // namespace sorvik::quoted
