// config.xml from arbitrary bytes, sealed passwords included (a fixed key, so seeds can carry passwords
// sealed under it): the passwords of a document read are saved sealed and read back the same.
#include "comm/Config.h"
#include "FuzzRoot.h"

#include <fstream>
#include <sys/stat.h>

namespace {

// Base64 of 32 bytes 0x11.
constexpr const char* kKey = "ERERERERERERERERERERERERERERERERERERERERERE=";

sorvik::TConfig& Config() {
    static sorvik::TConfig* config = [] {
        const std::string keyDir = FuzzRoot() + "key";
        mkdir(keyDir.c_str(), 0700);
        std::ofstream(keyDir + "/secret.key") << kKey;
        chmod((keyDir + "/secret.key").c_str(), 0600);
        std::ofstream(FuzzRoot() + "config.xml") << "<Config/>";
        return new sorvik::TConfig(FuzzRoot() + "config.xml", keyDir + "/secret.key");
    }();
    return *config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sorvik::TConfig& config = Config();
    if (!config.Read({data, size})) return 0;
    config.LoginUrl(config.UserName(), config.Password(), 0);
    config.ServerUrl();
    const std::string password = config.Password(), proxy = config.ProxyPassword;
    if (!config.Save()) return 0;
    config.Load();
    if (config.Password() != password || config.ProxyPassword != proxy) __builtin_trap();
    return 0;
}
