// Who the plug-in says it is: the name it shows, the version it registers with the host,
// and the credits of its About box.
#pragma once

namespace mq {

constexpr const char* kDisplayName = "Marquill 2";
constexpr const char* kVendor = "Marquill";
constexpr const char* kVersion = "2.5.4";
constexpr const char* kAuthor = "The Marquill 2 developers";
constexpr const char* kWebsite = "https://marquill.example/marquill2";

}  // namespace mq
