/*
 * Gives chart-window tests a data center that downloads from the local quote service through a
 * recording HTTP relay. Data notices from the data center's thread reach the GUI thread as posted
 * events. RecordingRelay runs an httplib server on a loopback port chosen by the system. It logs
 * each request path, without its /webdata3/ prefix, under a mutex, then forwards the request to
 * the quote service. ChartStand fills a temporary data root, builds the relay and the data center,
 * and points the process-wide control center at them. ChartStandTest starts one quote process per
 * suite and a new stand per test.
 */
#include "support/ChartStand.h"

#include "chartmath/FigureStore.h"
#include "platform/ZipReader.h"
#include "shell/ControlCenter.h"
#include "ui/MsgDefs.h"
#include "ui/fmBaseMDI.h"

#include <QCoreApplication>
#include <QEvent>

#include <httplib.h>

#include <algorithm>
#include <filesystem>

namespace sorvik::test {
namespace {

using namespace std::chrono_literals;

// The control center's receiver of data notices, as the main window wires it: from the worker thread it
// only posts; on the GUI thread the window in front is asked to repaint.
class RepaintRelay : public QObject {
public:
    // A custom event type: notices are posted to the relay object, so the repaint runs on the
    // thread that owns it.
    static constexpr QEvent::Type kArrived = static_cast<QEvent::Type>(QEvent::User + 900);
    bool event(QEvent* e) override {
        if (e->type() != kArrived) return QObject::event(e);
        TControlCenter& cc = TControlCenterFactory::GetControlCenter();
        // Repaints the window the control center marks as current, whatever window asked for the
        // data.
        cc.RefreshWindow(cc.CurrentWindow);
        return true;
    }
};

RepaintRelay& Relay() {
    // Never deleted, so it outlives every stand and the destructor can still remove events queued
    // for it.
    static RepaintRelay* relay = new RepaintRelay;
    return *relay;
}

} // namespace

RecordingRelay::RecordingRelay(int targetPort) : server_(std::make_unique<httplib::Server>()) {
    // ".*" matches every GET path. The path is recorded before forwarding, so Saw finds it even
    // when forwarding fails.
    server_->Get(".*", [this, targetPort](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex_);
            const std::string prefix = "/webdata3/";
            // For example, "/webdata3/sys/codetabl.zip" is kept as "sys/codetabl.zip"; a path
            // without the prefix is kept whole.
            paths_.push_back(req.path.starts_with(prefix) ? req.path.substr(prefix.size()) : req.path);
        }
        httplib::Client client("127.0.0.1", targetPort);
        auto answer = client.Get(req.path.c_str());
        // No answer at all (for example, the service refused the connection) becomes 502. Any
        // status the service returns, such as 404, is passed on unchanged.
        if (!answer) {
            res.status = 502;
            return;
        }
        res.status = answer->status;
        res.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RecordingRelay::~RecordingRelay() {
    // stop makes listen_after_bind return, so the join below can finish.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string RecordingRelay::DataUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/webdata3/";
}

std::vector<std::string> RecordingRelay::Paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

bool RecordingRelay::Saw(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}

void RecordingRelay::Clear() {
    std::lock_guard lock(mutex_);
    paths_.clear();
}

std::vector<std::string> ChartStand::MarketArgs() {
    return {"--speed", "0", "--seed", "7", "--stocks", "300", "--date", "20240315", "--clock", "14:30:00"};
}

ChartStand::ChartStand(const QuotedProcess& quoted) {
    dir.Write("data/sys/config.xml", "<Config/>");
    config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
    httplib::Client client("127.0.0.1", quoted.Port());
    // Fetched straight from the service before the relay exists, so this download never appears in
    // the relay's paths.
    if (auto archive = client.Get("/webdata3/sys/codetabl.zip"); archive && archive->status == 200) {
        TZipReader zip;
        std::vector<uint8_t> table;
        const std::string& body = archive->body;
        // If the download, the opening or the extraction fails, no codetabl.dat is written and the
        // stand goes on without it.
        if (zip.Open(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size())) &&
            zip.Extract("codetabl.dat", table, 64u << 20))
            dir.Write("data/sys/codetabl.dat", std::string(table.begin(), table.end()));
    }
    // If the variable is unset, techparam.xml is read relative to the current directory.
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    std::filesystem::create_directories(dir.Path() / "params");
    std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                               dir.Path() / "params" / "techparam.xml");
    params = std::make_unique<TTechParam>(dir.File("params") + "/");
    relay = std::make_unique<RecordingRelay>(quoted.Port());
    center = std::make_unique<TDataCenter>(*config, dir.Path().string());
    center->OnDataArrived = [this](int32_t code, int32_t kind) {
        {
            std::lock_guard lock(mutex_);
            arrived_.emplace_back(code, kind);
        }
        QCoreApplication::postEvent(&Relay(), new QEvent(RepaintRelay::kArrived));
    };
    // The base URL is set before going online, so the first downloads already go through the
    // relay.
    center->SetBaseUrl(relay->DataUrl());
    center->SetOnline(true);
    // A QObject belongs to the thread that creates it, and events posted to it are handled in that
    // thread's event loop.
    Relay();
    // Runs last, so cc.DataCenter points at the fully wired data center.
    ResetControlCenter();
}

ChartStand::~ChartStand() {
    // Destroyed before the queue is purged, so notices posted up to this point are removed below.
    center.reset();
    // Notices still queued for the relay must not reach windows of the next test.
    QCoreApplication::removePostedEvents(&Relay(), RepaintRelay::kArrived);
    TControlCenter& cc = TControlCenterFactory::GetControlCenter();
    // The control center is shared by the whole process and must not keep a pointer to the
    // destroyed center.
    cc.DataCenter = nullptr;
}

void ChartStand::PumpEvents() {
    // Handles pending events for at most 10 ms per call.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool ChartStand::WaitForPath(const std::string& path) const {
    return PumpUntil([&] { return relay->Saw(path); }, 10s);
}

std::vector<std::pair<int32_t, int32_t>> ChartStand::Arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
}

bool ChartStand::WaitArrived(int32_t code, int32_t kind) const {
    return PumpUntil(
        [&] {
            // Copies the list under the lock on each poll, so the worker can go on appending
            // meanwhile.
            const auto all = Arrived();
            return std::find(all.begin(), all.end(), std::pair{code, kind}) != all.end();
        },
        10s);
}

void ChartStand::ClearArrived() {
    std::lock_guard lock(mutex_);
    arrived_.clear();
}

void ChartStand::ResetControlCenter() {
    TControlCenter& cc = TControlCenterFactory::GetControlCenter();
    cc.CurrentWindow = TChildWindowType::cwtGraph;
    cc.WindowHistory = {TChildWindowType::cwtGraph};
    cc.DataCenter = center.get();
    cc.MainForm = nullptr;
    cc.Main = nullptr;
    cc.KLineToolsEnabled = false;
    cc.AccountToolbarsHidden = false;
    cc.DefaultMAMode = 1;
    // Clears state a previous test may have left in the process-wide control center.
    cc.FigureStore.reset();
}

QuotedProcess* ChartStandTest::quoted = nullptr;

void ChartStandTest::SetUpTestSuite() {
    quoted = new QuotedProcess(ChartStand::MarketArgs());
}

void ChartStandTest::TearDownTestSuite() {
    delete quoted;
    quoted = nullptr;
}

void ChartStandTest::SetUp() {
    // A failed assertion ends this test before a stand is built.
    ASSERT_TRUE(quoted->Running());
    stand = std::make_unique<ChartStand>(*quoted);
}

} // namespace sorvik::test
