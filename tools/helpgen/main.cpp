// sorvik-helpgen: the help pages that must follow the code. shortcutkey.htm lists the keys of the key
// table and every command of the command table; guide.htm explains each indicator of the parameter file
// with its parameters and defaults. An indicator without a written explanation, or an explanation of no
// indicator, fails the build so the page cannot drift from the shipped parameters.
#include "analysis/TechParam.h"
#include "keys/KeyHelp.h"
#include "market/CodeTable.h"
#include "platform/GbkText.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sorvik;

namespace {

// One indicator's explanation: the 测量 text, the 公式 lines in file order, and the 用法 text.
struct TExplanation {
    std::string Measures;
    std::vector<std::string> Formulas;
    std::string Use;
};

// Escapes the four characters that matter in HTML text and double-quoted attributes; e.g. a<b
// becomes a&lt;b. Single quotes pass through unchanged.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Strips spaces, tabs and CR from both ends, which also removes the CR getline leaves on CRLF
// lines. An all-blank line becomes empty.
std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "[NAME]" opens a section; "测量:", "公式:" and "用法:" lines fill it; "{ … }" is a comment.
bool ReadExplanations(const std::string& file, std::map<std::string, TExplanation>& out) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << "sorvik-helpgen: cannot read " << file << "\n";
        return false;
    }
    std::string line;
    std::string current;
    bool comment = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        // A comment runs from a line starting with { to the first line that contains }. A {…} that
        // closes on the same line ends at once.
        if (comment || line.starts_with("{")) {
            comment = line.find('}') == std::string::npos;
            continue;
        }
        if (line.empty()) continue;
        // [NAME] opens a section. A name seen twice fails with the file name and line number.
        if (line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
            if (!out.emplace(current, TExplanation{}).second) {
                std::cerr << file << ":" << number << ": " << current << " explained twice\n";
                return false;
            }
            continue;
        }
        const auto colon = line.find(':');
        // A labelled line before any section, or a line with no ASCII colon, is an error.
        if (current.empty() || colon == std::string::npos) {
            std::cerr << file << ":" << number << ": expected [NAME] or a labelled line\n";
            return false;
        }
        const std::string label = line.substr(0, colon);
        const std::string text = Trim(line.substr(colon + 1));
        // This entry already exists, because the section line put it there.
        TExplanation& e = out[current];
        // 公式 may repeat, and each line adds one formula, whereas a repeated 测量 or 用法 keeps only
        // its last line.
        if (label == "测量")
            e.Measures = text;
        else if (label == "公式")
            e.Formulas.push_back(text);
        else if (label == "用法")
            e.Use = text;
        else {
            std::cerr << file << ":" << number << ": unknown label " << label << "\n";
            return false;
        }
    }
    return true;
}

// Head replaces %TITLE% with the escaped page title.
const char* kHead = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>%TITLE%</title>
<link rel="stylesheet" href="help.css">
</head>
<body>
<nav><a href="cover.htm">首页</a> · <a href="menu.htm">操作说明</a> · <a href="shortcutkey.htm">快捷键列表</a> · <a href="guide.htm">指标说明</a> · <a href="1.htm">用户手册</a></nav>
)";

std::string Head(std::string_view title) {
    std::string head = kHead;
    // 7 is the length of "%TITLE%".
    head.replace(head.find("%TITLE%"), 7, Escape(title));
    return head;
}

// One two-column row per entry, with keyHead as the first column's heading.
void KeyTable(std::ostream& out, std::span<const TKeyHelpEntry> keys, const char* keyHead) {
    out << "<table>\n<tr><th>" << keyHead << "</th><th>作用</th></tr>\n";
    for (const TKeyHelpEntry& k : keys)
        out << "<tr><td class=\"key\">" << Escape(k.Key) << "</td><td>" << Escape(k.Action) << "</td></tr>\n";
    out << "</table>\n";
}

std::string KeysPage(const TCmdTable& commands) {
    std::ostringstream out;
    out << Head("快捷键列表");
    out << "<h1>快捷键列表</h1>\n"
           "<p>键盘是使用本系统最快的方式：几乎每个窗口都可以不用鼠标打开。下面先列出单键，再列出在键盘精灵中"
           "输入的命令，最后是常用的鼠标操作。</p>\n";
    out << "<h2 id=\"singleKey\"><a name=\"singleKey\"></a>单键</h2>\n";
    KeyTable(out, SingleKeyHelp(), "按键");
    out << "<h2 id=\"commands\">键盘精灵命令</h2>\n"
           "<p>在任何窗口直接输入数字或字母即打开键盘精灵。输入股票代码（如 600000）或拼音首字母（如 PFYH）"
           "列出匹配的股票和指数；输入下表中的命令后按 Enter 执行。深圳股票也可只输入代码的后四位。</p>\n"
           "<table>\n<tr><th>输入</th><th>命令</th></tr>\n";
    // One row per command-table entry, in table order. Captions are converted from GBK to UTF-8 to
    // match the page's charset.
    for (const TCmdEntry& c : commands.Entries())
        out << "<tr><td class=\"key\">" << Escape(c.KeyText()) << "</td><td>" << Escape(GbkToUtf8(c.CaptionText()))
            << "</td></tr>\n";
    out << "</table>\n";
    out << "<h2 id=\"mouse\">鼠标</h2>\n";
    KeyTable(out, MouseHelp(), "操作");
    out << "</body>\n</html>\n";
    return out.str();
}

std::string GuidePage(const TTechParamSet& set, const std::map<std::string, TExplanation>& texts) {
    std::ostringstream out;
    out << Head("指标说明");
    out << "<h1>指标说明</h1>\n"
           "<p>本页说明K线图上的均线组合和三十个技术指标：每个指标测量什么、系统按什么公式计算、有哪些参数及其"
           "默认值。参数可在K线图的右键菜单“指标参数”中修改，修改后立即重算。公式中 O、H、L、C、V、A 为开盘、最高、"
           "最低、收盘、成交量、成交额；MA(X,N) 为 N 根简单平均，EMA(X,N) 为指数平均（系数 2/(N+1)），REF(X,N) 为 N 根"
           "之前的值，SUM、HHV、LLV 为最近 N 根的和、最高、最低；P1、P2 … 为指标的第 1、2 … 个参数。各线在数据不足"
           "的开头几根不画。全部计算以单精度进行。</p>\n<ul class=\"index\">\n";
    // First comes a list of links to each indicator's anchor, then one section per indicator in
    // parameter-file order, both using the escaped Name as the anchor.
    for (const TTechParamData& d : set)
        out << "<li><a href=\"#" << Escape(d.Name) << "\">" << Escape(d.Name) << " " << Escape(d.FullName)
            << "</a></li>\n";
    out << "</ul>\n";
    for (const TTechParamData& d : set) {
        // at() finds every name here, because main checks before calling that each indicator in
        // set has an explanation.
        const TExplanation& e = texts.at(d.Name);
        out << "<h2 id=\"" << Escape(d.Name) << "\">" << Escape(d.Name) << " " << Escape(d.FullName) << "</h2>\n";
        out << "<p><b>测量：</b>" << Escape(e.Measures) << "</p>\n";
        if (!e.Formulas.empty()) {
            out << "<p><b>公式：</b></p>\n<ul class=\"formula\">\n";
            for (const std::string& f : e.Formulas) out << "<li>" << Escape(f) << "</li>\n";
            out << "</ul>\n";
        }
        if (d.ParamSet.empty()) {
            out << "<p><b>参数：</b>无。</p>\n";
        } else {
            out << "<table class=\"params\">\n<tr><th>参数</th><th>名称</th><th>默认值</th></tr>\n";
            // Parameters are numbered P1, P2… in record order, matching the P1, P2 the intro text
            // uses in formulas.
            for (std::size_t i = 0; i < d.ParamSet.size(); ++i)
                out << "<tr><td>P" << i + 1 << "</td><td>" << Escape(d.ParamSet[i].Title) << "</td><td>"
                    << d.ParamSet[i].Value << "</td></tr>\n";
            out << "</table>\n";
        }
        std::string lines;
        for (const TTechParamShowLabel& l : d.LabelSet)
            if (l.Attr != "group") lines += (lines.empty() ? "" : "、") + l.Text;
        if (!lines.empty()) out << "<p><b>画出的线：</b>" << Escape(lines) << "</p>\n";
        out << "<p><b>用法：</b>" << Escape(e.Use) << "</p>\n";
    }
    out << "</body>\n</html>\n";
    return out.str();
}

// Writes to FILE.part, closes it, then renames it to FILE, so a failed write or flush does not
// touch FILE.
bool Write(const fs::path& file, const std::string& text) {
    const fs::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(part, file, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    // Arguments are read as --name value pairs. A repeated name keeps its last value, and a lone
    // trailing argument is ignored.
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    for (const char* need : {"--cmdtable", "--techparam", "--indicators", "--out"})
        if (!args.contains(need)) {
            std::cerr << "usage: sorvik-helpgen --cmdtable FILE --techparam DIR/ --indicators FILE --out DIR\n";
            return 2;
        }
    const TCmdTable commands(args["--cmdtable"]);
    // A command table with no entries is treated as a failure rather than producing an empty key
    // page.
    if (commands.Count() == 0) {
        std::cerr << "sorvik-helpgen: no commands in " << args["--cmdtable"] << "\n";
        return 1;
    }
    // The file name is appended directly, so --techparam must end with '/'.
    std::ifstream xml(args["--techparam"] + "techparam.xml", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(xml), {}};
    TTechParamSet set;
    if (!ReadTechParamSet(bytes, set) || set.empty()) {
        std::cerr << "sorvik-helpgen: cannot read techparam.xml in " << args["--techparam"] << "\n";
        return 1;
    }
    std::map<std::string, TExplanation> texts;
    if (!ReadExplanations(args["--indicators"], texts)) return 1;
    // Both directions are checked, and every problem is printed before the run fails: an indicator
    // lacking measures or use text, and an explanation whose name is not in techparam.xml.
    bool complete = true;
    std::set<std::string> names;
    for (const TTechParamData& d : set) {
        names.insert(d.Name);
        // texts[d.Name] is reached only after contains() is true, so it never adds an entry.
        if (!texts.contains(d.Name) || texts[d.Name].Measures.empty() || texts[d.Name].Use.empty()) {
            std::cerr << "sorvik-helpgen: " << d.Name << " has no complete explanation\n";
            complete = false;
        }
    }
    for (const auto& [name, text] : texts)
        if (!names.contains(name)) {
            std::cerr << "sorvik-helpgen: " << name << " is explained but not in techparam.xml\n";
            complete = false;
        }
    if (!complete) return 1;
    const fs::path out = args["--out"];
    std::error_code ec;
    // Errors creating the folder are ignored here; a folder that still cannot be written makes
    // Write fail.
    fs::create_directories(out, ec);
    // shortcutkey.htm is written first. If that write fails, guide.htm is not attempted.
    if (!Write(out / "shortcutkey.htm", KeysPage(commands)) || !Write(out / "guide.htm", GuidePage(set, texts))) {
        std::cerr << "sorvik-helpgen: cannot write into " << out << "\n";
        return 1;
    }
    return 0;
}
