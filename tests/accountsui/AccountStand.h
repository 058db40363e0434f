#pragma once
// An offline data center over a small hand-made code table (three stocks, one a B share) with the account
// store in its data folder, and the messages the account dialogs show, recorded instead of shown.
#include "accounts/Accounts.h"
#include "accountsui/fmBaseAccount.h"
#include "support/DataCenterFixture.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sorvik::test {

inline constexpr int32_t kToday = 20240315;
inline constexpr int32_t kAlpha = 600000;     // prev close 10.00
inline constexpr int32_t kBeta = 1000001;     // prev close 20.00
inline constexpr int32_t kBShare = 900901;    // a Shanghai B share, three decimals

class AccountStand {
public:
    AccountStand()
        : market({{kAlpha, 10.0f, "ALPHA"}, {kBeta, 20.0f, "BETA"}, {kBShare, 0.5f, "BSHARE"}}, kToday) {
        TfrmBaseAccount::OnMessage = [this](const QString& text, bool error) { messages.emplace_back(text, error); };
        TAccounts::SetDataDir(Dir(), kToday);
        store = TAccounts::Create();
    }
    ~AccountStand() { TfrmBaseAccount::OnMessage = nullptr; }

    std::string Dir() const { return market.center->AppDir() + "data/Personal/"; }

    // A dialog over this store, initialised as the window opens it.
    template <typename Dialog> std::unique_ptr<Dialog> Open() {
        auto dialog = std::make_unique<Dialog>(nullptr, market.center.get());
        dialog->DataDir = Dir();
        dialog->Today = kToday;
        dialog->Init();
        return dialog;
    }
    // The messages since the last call.
    std::vector<std::pair<QString, bool>> Take() { return std::exchange(messages, {}); }

    DataCenterFixture market;
    std::shared_ptr<TAccounts> store;
    std::vector<std::pair<QString, bool>> messages;
};

} // namespace sorvik::test
