#pragma once
// Raw failure texts of the network and the updater (the system's or the
// library's own words, mostly English) told again in a Russian sentence a
// worker understands; the raw text follows in parentheses, for support:
// "Принтер не принимает соединение (Connection refused (os error 111))".

#include <string>

namespace kamuro {

// Who the failing connection was with, as the sentence names it.
enum class Peer {
    Printer,      // a network printer (tcp_send)
    UpdateServer, // the update server (the update check and download)
};

// The sentence and the raw text. A text without a sentence is returned as
// it is, except that every update failure gets one (a general one at the
// least); a text already in Russian that matches nothing stays as it is.
std::string explainedFailure(const std::string& raw, Peer peer);

} // namespace kamuro
