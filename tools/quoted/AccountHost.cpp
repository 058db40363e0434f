/*
 * Checks logins against a fixed user and password table and keeps, per user, the time the last
 * login was granted. Handle parses the mode, checks the password, then either clears the user's
 * session on a reset or grants a numbered login, unless the held one is younger than the timeout.
 */
#include "AccountHost.h"

#include <charconv>

namespace sorvik::quoted {

AccountHost::AccountHost(std::vector<std::pair<std::string, std::string>> users,
                         std::chrono::seconds sessionTimeout)
    : timeout_(sessionTimeout) {
    for (auto& [name, password] : users) passwords_[name] = password;
}

int AccountHost::Handle(std::string_view user, std::string_view password, std::string_view mode,
                        Clock::time_point now) {
    int l = 0;
    const auto [end, ec] = std::from_chars(mode.data(), mode.data() + mode.size(), l);
    if (ec != std::errc() || end != mode.data() + mode.size()) return kRefused;
    std::lock_guard lock(mutex_);
    const auto it = passwords_.find(user);
    if (it == passwords_.end() || it->second != password) return kRefused;
    const auto session = sessions_.find(user);
    if (l == kResetMode) {
        if (session != sessions_.end()) sessions_.erase(session);
        return 0;
    }
    if (l != 0) return kRefused;
    if (session != sessions_.end() && now - session->second < timeout_) return kAlreadyLoggedIn;
    sessions_[std::string(user)] = now;
    const int number = nextSession_;
    // Wraps to 1 past INT_MAX, so a granted number stays positive.
    nextSession_ = nextSession_ == 2147483647 ? 1 : nextSession_ + 1;
    return number;
}

} // namespace sorvik::quoted
