#pragma once
// Stand-in for the account host: checks user name and password and keeps one login per
// user. It sees nothing but the login requests themselves, so a login counts as idle from
// the moment it was granted.
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik::quoted {

class AccountHost {
public:
    using Clock = std::chrono::steady_clock;

    // Result codes: above 0 a granted login (its session number), -1 the user is logged in
    // already, -3 unknown user, wrong password or an unknown mode; 0 answers a reset.
    static constexpr int kAlreadyLoggedIn = -1;
    static constexpr int kRefused = -3;
    static constexpr int kResetMode = -9999;

    AccountHost(std::vector<std::pair<std::string, std::string>> users, std::chrono::seconds sessionTimeout);

    // One request with the query values U, P and L (the edition E is not checked).
    int Handle(std::string_view user, std::string_view password, std::string_view mode,
               Clock::time_point now);

private:
    std::map<std::string, std::string, std::less<>> passwords_;
    std::map<std::string, Clock::time_point, std::less<>> sessions_;
    std::chrono::seconds timeout_;
    int nextSession_ = 1;
    std::mutex mutex_;
};

} // namespace sorvik::quoted
